<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AdminLogin</name>
    <message>
        <source>有轴没有回零，是否回零？</source>
        <translation>An axis is not homed. Home the machine?</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>CMotionControlManager</name>
    <message>
        <source>是否开始回零？</source>
        <translation>Start homing?</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>KMessageBox</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>KActionDispatch</name>
    <message>
        <source>折断交叉图形 </source>
        <translation>Lines split at crossings: </translation>
    </message>
    <message>
        <source>删除重复图形 </source>
        <translation>Overlapping pieces merged: </translation>
    </message>
    <message>
        <source>删除微小图形 </source>
        <translation>Tiny entities removed: </translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>文件不存在 </source>
        <translation>The file does not exist </translation>
    </message>
    <message>
        <source>要保存当前文档吗 </source>
        <translation>Save the current document? </translation>
    </message>
    <message>
        <source>格式错误,解析失败 </source>
        <translation>Wrong format, the file could not be read </translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>保存文件%1失败</source>
        <translation>Saving the file %1 failed</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>序号设置异常</source>
        <translation>Order number could not be set</translation>
    </message>
    <message>
        <source>设置该图形序号为%d，下一个图形序号为%d</source>
        <translation>Order number of this entity set to %d, next order number %d</translation>
    </message>
    <message>
        <source>设置该图形序号为%d，序号全部设置完毕 </source>
        <translation>Order number of this entity set to %d, all order numbers set </translation>
    </message>
    <message>
        <source>手动设置序号：第一个序号为1</source>
        <translation>Manual order: the first order number is 1</translation>
    </message>
</context>
<context>
    <name>TMessageBox</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>忽略</source>
        <translation>Ignore</translation>
    </message>
</context>
<context>
    <name>uiStyle</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>软件是否要退出？</source>
        <translation>Do you want to exit the software?</translation>
    </message>
    <message>
        <source>正在加工，不能退出！</source>
        <translation>Processing is running, the software cannot exit!</translation>
    </message>
    <message>
        <source>密码输入错误！请重新输入。</source>
        <translation>Wrong password! Please enter it again.</translation>
    </message>
    <message>
        <source>输入值超过最小允许范围！请重新输入！</source>
        <translation>The value is below the allowed minimum! Please enter it again!</translation>
    </message>
    <message>
        <source>输入值超过最大允许范围！请重新输入！</source>
        <translation>The value is above the allowed maximum! Please enter it again!</translation>
    </message>
    <message>
        <source>输入值无效！请重新输入！</source>
        <translation>The value is not valid! Please enter it again!</translation>
    </message>
</context>
<context>
    <name>KLeadwireCheck</name>
    <message>
        <source>引线检查 </source>
        <translation>Lead check </translation>
    </message>
    <message>
        <source>引线检查中，请稍等 </source>
        <translation>Checking leads, please wait </translation>
    </message>
    <message>
        <source>引线修复中，请稍等 </source>
        <translation>Repairing leads, please wait </translation>
    </message>
    <message>
        <source>引线检查通过！ </source>
        <translation>All leads passed the check! </translation>
    </message>
    <message>
        <source>存在不合法的引线，是否自动修复？ </source>
        <translation>Some leads are not legal. Repair them automatically? </translation>
    </message>
    <message>
        <source>存在修复失败引线，请手动更改！ </source>
        <translation>Some leads could not be repaired, please change them by hand! </translation>
    </message>
    <message>
        <source>引线检查已取消 </source>
        <translation>Lead check cancelled </translation>
    </message>
</context>
<context>
    <name>CAutoRepeatThreadCallback</name>
    <message>
        <source>数据准备完成</source>
        <translation>Data prepared</translation>
    </message>
    <message>
        <source>进入不自动定位模式</source>
        <translation>Cutting without locating again</translation>
    </message>
    <message>
        <source>定位失败</source>
        <translation>Locating failed</translation>
    </message>
    <message>
        <source>定位失败暂停加工，请处理！</source>
        <translation>Locating failed: processing paused, please check!</translation>
    </message>
</context>
<context>
    <name>CMarkLocatorAction</name>
    <message>
        <source>非单点定位模式下模块%1Mark点个数为1，不能加工</source>
        <translation>Module %1 has one mark but single-mark locating is off: cannot process</translation>
    </message>
    <message>
        <source>单点定位模式下模块%1Mark点个数大于1，不能加工</source>
        <translation>Module %1 has more than one mark in single-mark locating: cannot process</translation>
    </message>
    <message>
        <source>模块Mark点超过%1个，已忽略%2个</source>
        <translation>A module holds at most %1 marks: %2 marks ignored</translation>
    </message>
    <message>
        <source>模块%1中Mark点未识别完成,不能计算识别结果!</source>
        <translation>Not all marks of module %1 are recognised: the result cannot be computed!</translation>
    </message>
    <message>
        <source>数据太少</source>
        <translation>Too few points</translation>
    </message>
    <message>
        <source>数据太多</source>
        <translation>Too many points</translation>
    </message>
    <message>
        <source>三点共线</source>
        <translation>Three points are collinear</translation>
    </message>
    <message>
        <source>偏差超限</source>
        <translation>Deviation over the limit</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>模块编号：%1</source>
        <translation>Module number: %1</translation>
    </message>
    <message>
        <source>涨缩比:X = %1,Y = %2</source>
        <translation>Expansion: X = %1, Y = %2</translation>
    </message>
    <message>
        <source>Mark理论中心：%1，%2</source>
        <translation>Mark theory centre: %1, %2</translation>
    </message>
    <message>
        <source>不定位切割使用了缩放功能PlatOffsetX=%1,PlatOffsetY=%2</source>
        <translation>Cutting without locating uses scaling PlatOffsetX=%1, PlatOffsetY=%2</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>当前选择数据中存在已加入到模块的孔，是否加入到新的模块?</source>
        <translation>Some selected holes already belong to a module: put them into the new module?</translation>
    </message>
    <message>
        <source>没有选中Mark点，不能删除</source>
        <translation>No mark selected: nothing to delete</translation>
    </message>
    <message>
        <source>删除选中Mark点</source>
        <translation>Deleting the selected mark</translation>
    </message>
    <message>
        <source>平台零点未能设置,定位偏移保留在变换中</source>
        <translation>The platform zero could not be set: the located shift stays in the transforms</translation>
    </message>
    <message>
        <source>模块%1单点定位偏移量(%2)超过设定偏差值(%3)</source>
        <translation>Module %1: single-mark offset (%2) exceeds the set deviation (%3)</translation>
    </message>
    <message>
        <source>模块%1X方向定位偏移量(%2)超过设定偏差值(%3)</source>
        <translation>Module %1: X offset (%2) exceeds the set deviation (%3)</translation>
    </message>
    <message>
        <source>模块%1Y方向定位偏移量(%2)超过设定偏差值(%3)</source>
        <translation>Module %1: Y offset (%2) exceeds the set deviation (%3)</translation>
    </message>
    <message>
        <source>模块%1旋转角度(%2)超过设定偏差值(%3)</source>
        <translation>Module %1: rotation (%2) exceeds the set deviation (%3)</translation>
    </message>
    <message>
        <source>计算涨缩比:%1,设置涨缩比:%2</source>
        <translation>Computed expansion: %1, set expansion: %2</translation>
    </message>
    <message>
        <source>平移量:X = %1,Y = %2</source>
        <translation>Shift: X = %1, Y = %2</translation>
    </message>
    <message>
        <source>旋转角度:X = %1</source>
        <translation>Rotation: %1</translation>
    </message>
    <message>
        <source>模块%1-&gt;理论值:[%2](%3,%4)-&gt;实际值:(%5,%6)</source>
        <translation>Module %1 -&gt; theory: [%2](%3,%4) -&gt; actual: (%5,%6)</translation>
    </message>
    <message>
        <source>第%1个模块涨缩达%2%,超过允许的最高值(%3%),
点&apos;取消&apos;则停止加工,点&apos;重试&apos;则重新自动定位,点&apos;忽略&apos;则继续加工</source>
        <translation>Module %1 expanded by %2%, more than the allowed %3%.
&apos;Cancel&apos; stops processing, &apos;Retry&apos; locates again, &apos;Ignore&apos; goes on processing</translation>
    </message>
</context>
<context>
    <name>GroupMarkLocate</name>
    <message>
        <source>分组定位</source>
        <translation>Group locating</translation>
    </message>
    <message>
        <source>模块编号:</source>
        <translation>Module number:</translation>
    </message>
    <message>
        <source>添加模块</source>
        <translation>Add module</translation>
    </message>
    <message>
        <source>删除模块</source>
        <translation>Delete module</translation>
    </message>
    <message>
        <source>一键删除模块</source>
        <translation>Delete all modules</translation>
    </message>
    <message>
        <source>一键添加模块</source>
        <translation>Modules by block</translation>
    </message>
</context>
<context>
    <name>KCardLink</name>
    <message>
        <source>板卡通讯中断</source>
        <translation>Card communication lost</translation>
    </message>
    <message>
        <source>板卡通讯恢复，请重新回零</source>
        <translation>Card communication restored; home the machine again</translation>
    </message>
</context>
<context>
    <name>KContourView</name>
    <message>
        <source>轮廓模型数据库打开失败 </source>
        <translation>The contour model database could not be opened </translation>
    </message>
    <message>
        <source>轮廓模型保存失败：%1</source>
        <translation>The contour model was not saved: %1</translation>
    </message>
    <message>
        <source>模型名称</source>
        <translation>Model name</translation>
    </message>
    <message>
        <source>模型名称无效</source>
        <translation>Invalid model name</translation>
    </message>
    <message>
        <source>将覆盖已经存在该名字的模型哦 </source>
        <translation>A model of this name exists and will be replaced </translation>
    </message>
</context>
<context>
    <name>KCutter</name>
    <message>
        <source>切割完成</source>
        <translation>Cutting finished</translation>
    </message>
    <message>
        <source>图层%d第%d个图形超出振镜范围(%.3f, %.3f)，不能加工</source>
        <translation>Layer %d, shape %d lies beyond the galvo field (%.3f, %.3f): cannot cut</translation>
    </message>
    <message>
        <source>振镜数据未全部送达板卡，加工中止</source>
        <translation>Not all galvo data reached the card; processing aborted</translation>
    </message>
    <message>
        <source>同步定位切割没有添加Mark点,不能加工！</source>
        <translation>Synchronous locating cut: no mark points were added; cannot process!</translation>
    </message>
    <message>
        <source>同步定位切割不能使用分组定位</source>
        <translation>Synchronous locating cut cannot use grouped locating</translation>
    </message>
    <message>
        <source>同步定位切割识别失败,跳过第%d个块切割</source>
        <translation>Synchronous locating recognition failed; block %d is skipped</translation>
    </message>
    <message>
        <source>同步定位切割识别失败,点'是'跳过此次位置切割，点‘否’暂停</source>
        <translation>Synchronous locating recognition failed. Click 'Yes' to skip this position, 'No' to pause</translation>
    </message>
    <message>
        <source>图层%d频率参数无效，不能加工</source>
        <translation>The frequency of layer %d is invalid; the layer cannot be processed</translation>
    </message>
    <message>
        <source>更新伺服周期失败,即将退出加工</source>
        <translation>Updating the servo period failed; processing will stop</translation>
    </message>
    <message>
        <source>检查发现I10不符合要求,不能加工,请修改I10为1000并保存才生效</source>
        <translation>I10 does not meet the requirement; processing is not possible. Set I10 to 1000 and save it for it to take effect</translation>
    </message>
    <message>
        <source>补偿失败</source>
        <translation>Compensation failed</translation>
    </message>
    <message>
        <source>电机脉冲当量设置无效，不能加工</source>
        <translation>The motor pulse equivalent setting is invalid; processing is not possible</translation>
    </message>
    <message>
        <source>图层%d速度参数无效，不能加工</source>
        <translation>The speed of layer %d is invalid; the layer cannot be processed</translation>
    </message>
    <message>
        <source>读取伺服周期失败,即将退出加工</source>
        <translation>Reading the servo period failed; processing will stop</translation>
    </message>
    <message>
        <source>板卡拒收程序行,停止加工</source>
        <translation>The card refused a program line; processing stops</translation>
    </message>
    <message>
        <source>圆弧步距%1无效，按默认步距%2分段</source>
        <translation>Arc step %1 is invalid; arcs are split with the default step %2</translation>
    </message>
    <message>
        <source>加工线程未能在10秒内结束</source>
        <translation>The process thread did not end within 10 seconds</translation>
    </message>
    <message>
        <source>切换到平台%1</source>
        <translation>Switched to platform %1</translation>
    </message>
    <message>
        <source>移到块中心到位超时报警!</source>
        <translation>Timed out moving to the block centre!</translation>
    </message>
    <message>
        <source>Z2轴同步到位超时报警</source>
        <translation>Z2 axis timed out reaching its position</translation>
    </message>
    <message>
        <source>Z轴同步到位超时报警</source>
        <translation>Z axis timed out reaching its position</translation>
    </message>
    <message>
        <source>Z轴-%d未到达指定位置:
[绝对]目标位置:%.3f 实际位置:%.3f
到位偏差:%.3f 设置到位公差:[%.3f] 超时时间:[%d]ms
X:[%s]
PLIM:[%d] NLIM:[%d] INPOS:[%d] EA:[%d] USE:[%d]</source>
        <translation>Z axis %d did not reach its position:
[absolute] target:%.3f actual:%.3f
deviation:%.3f tolerance:[%.3f] time-out:[%d]ms
X:[%s]
PLIM:[%d] NLIM:[%d] INPOS:[%d] EA:[%d] USE:[%d]</translation>
    </message>
    <message>
        <source>X轴同步到位超时退出</source>
        <translation>X axis timed out reaching its position, stopping</translation>
    </message>
    <message>
        <source>Y轴同步到位超时退出</source>
        <translation>Y axis timed out reaching its position, stopping</translation>
    </message>
    <message>
        <source>Y2轴同步到位超时退出</source>
        <translation>Y2 axis timed out reaching its position, stopping</translation>
    </message>
    <message>
        <source>X轴同步到位超时报警，即将退出加工</source>
        <translation>X axis timed out reaching its position, processing will stop</translation>
    </message>
    <message>
        <source>Y轴同步到位超时报警，即将退出加工</source>
        <translation>Y axis timed out reaching its position, processing will stop</translation>
    </message>
    <message>
        <source>Z轴同步到位超时报警，即将退出加工</source>
        <translation>Z axis timed out reaching its position, processing will stop</translation>
    </message>
    <message>
        <source>检测到切割头光路切换没有到位，将暂停加工，请处理</source>
        <translation>The cut-head optical path did not switch into place; processing pauses, please check</translation>
    </message>
    <message>
        <source>检测到振镜光路切换没有到位，将暂停加工，请处理</source>
        <translation>The galvo optical path did not switch into place; processing pauses, please check</translation>
    </message>
    <message>
        <source>层参数文件名无效：</source>
        <translation>Invalid layer parameter file name: </translation>
    </message>
    <message>
        <source>层参数文件读取失败：</source>
        <translation>Layer parameter file could not be read: </translation>
    </message>
</context>
<context>
    <name>CFlyScan</name>
    <message>
        <source>%1轴未能及时到达定位点报警提示</source>
        <translation>%1 axis did not reach the flying start in time</translation>
    </message>
    <message>
        <source>%1轴碰到正极限,</source>
        <translation>%1 axis on its positive limit,</translation>
    </message>
    <message>
        <source>%1轴碰到负极限</source>
        <translation>%1 axis on its negative limit</translation>
    </message>
    <message>
        <source>X、%1轴未能及时到达定位点报警提示</source>
        <translation>X and %1 axes did not reach the flying start in time</translation>
    </message>
    <message>
        <source>X轴未能及时到达定位点报警提示</source>
        <translation>X axis did not reach the flying start in time</translation>
    </message>
    <message>
        <source>X轴碰到正极限,</source>
        <translation>X axis on its positive limit,</translation>
    </message>
    <message>
        <source>X轴碰到负极限,</source>
        <translation>X axis on its negative limit,</translation>
    </message>
    <message>
        <source>允许公差：%1 mm</source>
        <translation>Tolerance: %1 mm</translation>
    </message>
    <message>
        <source>同步到位时间：%1 ms</source>
        <translation>Time allowed: %1 ms</translation>
    </message>
    <message>
        <source>同步移到块位置查询通讯错误</source>
        <translation>The position query failed while moving to the flying start</translation>
    </message>
    <message>
        <source>同步移到定位点超时之后再次查询恢复正常</source>
        <translation>The platform reached the flying start just after the time-out</translation>
    </message>
    <message>
        <source>实际位置与目标位置偏差：%1 mm</source>
        <translation>Deviation from the target: %1 mm</translation>
    </message>
    <message>
        <source>振镜X正方向溢出</source>
        <translation>Galvo X overflow in the positive direction</translation>
    </message>
    <message>
        <source>振镜X正方向溢出,</source>
        <translation>Galvo X overflow in the positive direction,</translation>
    </message>
    <message>
        <source>振镜X负方向溢出</source>
        <translation>Galvo X overflow in the negative direction</translation>
    </message>
    <message>
        <source>振镜X负方向溢出,</source>
        <translation>Galvo X overflow in the negative direction,</translation>
    </message>
    <message>
        <source>振镜Y正方向溢出</source>
        <translation>Galvo Y overflow in the positive direction</translation>
    </message>
    <message>
        <source>振镜Y正方向溢出,</source>
        <translation>Galvo Y overflow in the positive direction,</translation>
    </message>
    <message>
        <source>振镜Y负方向溢出</source>
        <translation>Galvo Y overflow in the negative direction</translation>
    </message>
    <message>
        <source>振镜Y负方向溢出,</source>
        <translation>Galvo Y overflow in the negative direction,</translation>
    </message>
    <message>
        <source>振镜缓冲区出现数据饥饿状态I8085=%1</source>
        <translation>The galvo buffer ran short of data I8085=%1</translation>
    </message>
    <message>
        <source>电机状态：正极限:[%1] 负极限:[%2] 到位:[%3] 使能:[%4]</source>
        <translation>Motor status: positive limit:[%1] negative limit:[%2] in position:[%3] enabled:[%4]</translation>
    </message>
    <message>
        <source>目标位置：%1 mm,实际位置：%2 mm</source>
        <translation>Target: %1 mm, actual: %2 mm</translation>
    </message>
    <message>
        <source>移动定位点时，</source>
        <translation>While moving to the flying start: </translation>
    </message>
    <message>
        <source>请检查驱动器是否有报警和刚性是否满足要求</source>
        <translation>check the drives for alarms and whether their stiffness is enough</translation>
    </message>
    <message>
        <source>轴</source>
        <translation> axis </translation>
    </message>
    <message>
        <source>轴实际位置与目标位置偏差：%1 mm</source>
        <translation> axis deviation from the target: %1 mm</translation>
    </message>
    <message>
        <source>轴极限报警</source>
        <translation>Axis limit alarm</translation>
    </message>
    <message>
        <source>轴电机状态：正极限:[%1]  负极限:[%2]  到位:[%3]  使能:[%4]</source>
        <translation> axis motor status: positive limit:[%1]  negative limit:[%2]  in position:[%3]  enabled:[%4]</translation>
    </message>
    <message>
        <source>轴目标位置：%1 mm,实际位置：%2 mm</source>
        <translation> axis target: %1 mm, actual: %2 mm</translation>
    </message>
    <message>
        <source>轴速度：%1</source>
        <translation> axis speed: %1</translation>
    </message>
    <message>
        <source>轴速度：%1 </source>
        <translation> axis speed: %1 </translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>LayerParameter</name>
    <message>
        <source>层参数文件名无效：</source>
        <translation>Invalid layer parameter file name: </translation>
    </message>
</context>
<context>
    <name>CapFileTableModel</name>
    <message>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>是否删除加工完成的文件？</source>
        <translation>Delete the finished files?</translation>
    </message>
    <message>
        <source>点是则删除，点否取消操作</source>
        <translation>Yes deletes, No cancels</translation>
    </message>
    <message>
        <source>点'是'则重置，点'否'取消操作</source>
        <translation>Yes resets, No cancels</translation>
    </message>
    <message>
        <source>未声明单位，按英寸读取</source>
        <translation>No unit stated: read as inch</translation>
    </message>
    <message>
        <source>未声明单位，按毫米读取</source>
        <translation>No unit stated: read as millimetres</translation>
    </message>
    <message>
        <source>未声明圆弧象限模式，按单象限读取</source>
        <translation>No arc quadrant mode stated: read as single quadrant</translation>
    </message>
    <message>
        <source>未声明零省略方式，按省略尾零读取</source>
        <translation>No zero suppression stated: read with trailing zeros omitted</translation>
    </message>
    <message>
        <source>未声明零省略方式，按省略前导零读取</source>
        <translation>No zero suppression stated: read with leading zeros omitted</translation>
    </message>
    <message>
        <source>未声明坐标格式，按%1:%2格式读取</source>
        <translation>No coordinate format stated: read as %1:%2</translation>
    </message>
    <message>
        <source>未声明坐标格式，按同板Gerber层的%1:%2格式读取</source>
        <translation>No coordinate format stated: read as %1:%2, the format of the board&apos;s Gerber layers</translation>
    </message>
    <message>
        <source>默认参数</source>
        <translation>Defalut</translation>
    </message>
    <message>
        <source>一般信息</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>关键信息</source>
        <translation>CriticalMsg</translation>
    </message>
    <message>
        <source>致命错误</source>
        <translation>FatalMsg</translation>
    </message>
</context>
<context>
    <name>SQLiteList</name>
    <message>
        <source>Varnok日志数据库打开失败！</source>
        <translation>Failed to open the Varnok log database!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>缺少初始用户密码设置:</source>
        <translation>Missing initial user password setting:</translation>
    </message>
    <message>
        <source>产生时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>信息级别</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>信息类别</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>信息内容</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>生产时间</source>
        <translation>Production time</translation>
    </message>
    <message>
        <source>文件名称</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>加工用时</source>
        <translation>Processing time</translation>
    </message>
    <message>
        <source>加工数量</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>加工尺寸</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>加工面积</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>加工功率</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>加工频率</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>加工速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>加工遍数</source>
        <translation>Passes</translation>
    </message>
    <message>
        <source>确认是否清空所有数据记录？</source>
        <translation>Clear all data records?</translation>
    </message>
    <message>
        <source>保存表格</source>
        <translation>Save table</translation>
    </message>
    <message>
        <source>CSV File(*.csv)</source>
        <translation>CSV File(*.csv)</translation>
    </message>
    <message>
        <source>数据库文件导出失败！</source>
        <translation>Failed to export the database file!</translation>
    </message>
    <message>
        <source>保存成功！</source>
        <translation>Saved successfully!</translation>
    </message>
    <message>
        <source>日志数据库%1无法读取：%2。
无法另存该文件，本次运行不记录日志。</source>
        <translation>The log database %1 cannot be read: %2.
The file could not be set aside; this run keeps no log.</translation>
    </message>
    <message>
        <source>日志数据库%1无法读取：%2。
原文件已另存为%3，已新建日志数据库，操作员密码恢复为初始密码。</source>
        <translation>The log database %1 cannot be read: %2.
The file was kept as %3 and a new log database was created; the operator passwords are back to their initial ones.</translation>
    </message>
</context>
<context>
    <name>CFileLog</name>
    <message>
        <source>软件日志文件目录创建失败！</source>
        <translation>Failed to create the software log folder!</translation>
    </message>
    <message>
        <source>报警日志文件目录创建失败！</source>
        <translation>Failed to create the alarm log folder!</translation>
    </message>
    <message>
        <source>消息日志文件目录创建失败！</source>
        <translation>Failed to create the message log folder!</translation>
    </message>
</context>
<context>
    <name>CInputCheckCallback</name>
    <message>
        <source>急停按下，不能加工！</source>
        <translation>Emergency stop pressed; cannot process!</translation>
    </message>
    <message>
        <source>安全门打开不能加工！</source>
        <translation>The safety door is open; cannot process!</translation>
    </message>
    <message>
        <source>急停检测未启用，急停按钮不受监控</source>
        <translation>Emergency stop check is off: the emergency stop button is not watched</translation>
    </message>
    <message>
        <source>安全门打开，停止加工</source>
        <translation>Safety door opened; processing stopped</translation>
    </message>
    <message>
        <source>安全门打开</source>
        <translation>Safety door opened</translation>
    </message>
    <message>
        <source>安全门关闭</source>
        <translation>Safety door closed</translation>
    </message>
</context>
<context>
    <name>ECVisitor</name>
    <message>
        <source>%1轴限位，停止加工</source>
        <translation>Axis %1 at its limit; processing stopped</translation>
    </message>
</context>
<context>
    <name>CProcessAction</name>
    <message>
        <source>加工已停止，未计入加工数量</source>
        <translation>Processing stopped; not counted</translation>
    </message>
    <message>
        <source>加工未完成，未计入加工数量</source>
        <translation>Processing not completed; not counted</translation>
    </message>
    <message>
        <source>加工线程未能在10秒内结束</source>
        <translation>The process thread did not end within 10 seconds</translation>
    </message>
    <message>
        <source>%1轴移动过程中碰到极限了，停止运动</source>
        <translation>Axis %1 hit a limit while moving; motion stopped</translation>
    </message>
    <message>
        <source>急停按下，不能加工！</source>
        <translation>Emergency stop pressed; cannot process!</translation>
    </message>
    <message>
        <source>板卡连接已断开！</source>
        <translation>The card connection is lost!</translation>
    </message>
    <message>
        <source>板卡连接已断开!</source>
        <translation>The card connection is lost!</translation>
    </message>
    <message>
        <source>安全门打开不能加工！</source>
        <translation>The safety door is open; cannot process!</translation>
    </message>
    <message>
        <source>回零没有完成，不能加工！</source>
        <translation>Homing is not complete; cannot process!</translation>
    </message>
    <message>
        <source>光栅打开不能加工</source>
        <translation>The light curtain is interrupted; cannot process</translation>
    </message>
    <message>
        <source>混合加工模式下没有生成数据,不能加工!</source>
        <translation>Mixed processing: no data has been generated; cannot process!</translation>
    </message>
    <message>
        <source>不是块模式不能加工！</source>
        <translation>Not in block mode; cannot process!</translation>
    </message>
    <message>
        <source>数据正在规划，不能加工！</source>
        <translation>Data is being planned; cannot process!</translation>
    </message>
    <message>
        <source>没有进行二维飞行数据规划，不能加工！</source>
        <translation>No two-axis flying data has been planned; cannot process!</translation>
    </message>
    <message>
        <source>切割完成回下料位超时退出</source>
        <translation>Cut finished: the move to the unload position timed out</translation>
    </message>
    <message>
        <source>加工完成</source>
        <translation>Processing finished</translation>
    </message>
    <message>
        <source>轴往正方向移动</source>
        <translation> axis moves in the positive direction</translation>
    </message>
    <message>
        <source>轴往负方向移动</source>
        <translation> axis moves in the negative direction</translation>
    </message>
    <message>
        <source>以相机中心设置平台零点</source>
        <translation>Relative zero of the platform set at the camera centre</translation>
    </message>
    <message>
        <source>设置平台的相对零点</source>
        <translation>Relative zero of the platform set</translation>
    </message>
    <message>
        <source>读取平台位置失败，不能移动</source>
        <translation>The platform position could not be read: nothing moves</translation>
    </message>
    <message>
        <source>读取Z轴位置失败，不能测量厚度</source>
        <translation>The Z position could not be read: the thickness is not measured</translation>
    </message>
    <message>
        <source>块模式不执行补偿、引线、微连接：%1个图形，是否继续？</source>
        <translation>Block mode does not apply kerf compensation, leads or micro-joints: %1 shapes. Continue?</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
</context>
<context>
    <name>CutTest</name>
    <message>
        <source>测试切割次数无效，不能加工</source>
        <translation>The number of test cuts is not valid: nothing is processed</translation>
    </message>
    <message>
        <source>测试切割线程未能在10秒内结束</source>
        <translation>The test cut thread did not end within 10 seconds</translation>
    </message>
</context>
<context>
    <name>CUserParaConfig</name>
    <message>
        <source>保存成功</source>
        <translation>Saved successfully</translation>
    </message>
    <message>
        <source>参数保存失败！</source>
        <translation>Parameters could not be saved!</translation>
    </message>
    <message>
        <source>是否启用切割时不自动定位？</source>
        <translation>Switch on no automatic location when cutting?</translation>
    </message>
    <message>
        <source>是否关闭切割时不自动定位？</source>
        <translation>Switch off no automatic location when cutting?</translation>
    </message>
    <message>
        <source>切割时不自动定位</source>
        <translation>No automatic location when cutting</translation>
    </message>
</context>
<context>
    <name>LogRecordDialog</name>
    <message>
        <source>软件日志</source>
        <translation>Software log</translation>
    </message>
    <message>
        <source>所有</source>
        <translation>All</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>关键信息</source>
        <translation>CriticalMsg</translation>
    </message>
    <message>
        <source>致命错误</source>
        <translation>FatalMsg</translation>
    </message>
    <message>
        <source>一般信息</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>记录总数:</source>
        <translation>Total records:</translation>
    </message>
    <message>
        <source>从</source>
        <translation>From</translation>
    </message>
    <message>
        <source>到</source>
        <translation>To</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>数据重置</source>
        <translation>Reset data</translation>
    </message>
    <message>
        <source>导出...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>产生时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>信息级别</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>信息类别</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>信息内容</source>
        <translation>Message</translation>
    </message>
</context>
<context>
    <name>CapLogDialog</name>
    <message>
        <source>生产记录</source>
        <translation>Production records</translation>
    </message>
    <message>
        <source>总文件数:</source>
        <translation>Total files:</translation>
    </message>
    <message>
        <source>总加工数:</source>
        <translation>Total quantity:</translation>
    </message>
    <message>
        <source>总加工面积:</source>
        <translation>Total area:</translation>
    </message>
    <message>
        <source>从</source>
        <translation>From</translation>
    </message>
    <message>
        <source>到</source>
        <translation>To</translation>
    </message>
    <message>
        <source>查询</source>
        <translation>Query</translation>
    </message>
    <message>
        <source>数据重置</source>
        <translation>Reset data</translation>
    </message>
    <message>
        <source>导出...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>生产时间</source>
        <translation>Production time</translation>
    </message>
    <message>
        <source>文件名称</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>加工用时</source>
        <translation>Processing time</translation>
    </message>
    <message>
        <source>加工数量</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>加工尺寸</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>加工面积</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>加工功率</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>加工频率</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>加工速度</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>加工遍数</source>
        <translation>Passes</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>块模式下不可编辑！</source>
        <translation>Not editable in block mode!</translation>
    </message>
    <message>
        <source>画圆：请指定圆心，右键可以更多设置</source>
        <translation>Circle: pick the centre, right click for more settings</translation>
    </message>
    <message>
        <source>画直线：请指定起点</source>
        <translation>Line: pick the start point</translation>
    </message>
    <message>
        <source>画矩形：请指定起点</source>
        <translation>Rectangle: pick the start point</translation>
    </message>
    <message>
        <source>画跑道：请指定起点</source>
        <translation>Runway: pick the start point</translation>
    </message>
    <message>
        <source>画圆弧：请指定圆心，右键可以更多设置</source>
        <translation>Arc: pick the centre, right click for more settings</translation>
    </message>
    <message>
        <source>画多段线：请指定起点，右键可以更多设置</source>
        <translation>Polyline: pick the start point, right click for more settings</translation>
    </message>
    <message>
        <source>画椭圆：请指定中心，右键可以更多设置</source>
        <translation>Ellipse: pick the centre, right click for more settings</translation>
    </message>
    <message>
        <source>画点：请指定点</source>
        <translation>Point: pick the point</translation>
    </message>
    <message>
        <source>测量：请指定起点</source>
        <translation>Measure: pick the start point</translation>
    </message>
    <message>
        <source>修改图形起点，请指定起始点位置</source>
        <translation>Change the start point: pick the start position</translation>
    </message>
</context>
<context>
    <name>MainTop</name>
    <message>
        <source>此功能尚未提供</source>
        <translation>Not available yet</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>绘制</source>
        <translation>Draw</translation>
    </message>
    <message>
        <source>数控</source>
        <translation>Control</translation>
    </message>
    <message>
        <source>设备参数</source>
        <translation>Device parameters</translation>
    </message>
    <message>
        <source>工具</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>Office 2007(蓝色样式)(B)</source>
        <translation>Office 2007 (blue)(B)</translation>
    </message>
    <message>
        <source>Office 2007(黑色样式)(L)</source>
        <translation>Office 2007 (black)(L)</translation>
    </message>
    <message>
        <source>Office 2007(银色样式)(S)</source>
        <translation>Office 2007 (silver)(S)</translation>
    </message>
    <message>
        <source>Office 2007(水绿色样式)(A)</source>
        <translation>Office 2007 (aqua)(A)</translation>
    </message>
    <message>
        <source>Windows 7(D)</source>
        <translation>Windows 7(D)</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>样式</source>
        <translation>Style</translation>
    </message>
    <message>
        <source>打开文件...</source>
        <translation>Open file...</translation>
    </message>
    <message>
        <source>新建文件</source>
        <translation>New file</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>另存为...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>用户设置</source>
        <translation>User settings</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>最近打开的文件:</source>
        <translation>Recent files:</translation>
    </message>
    <message>
        <source>常用功能</source>
        <translation>Common</translation>
    </message>
    <message>
        <source>整体补偿</source>
        <translation>Overall offset</translation>
    </message>
    <message>
        <source>数据复制平移</source>
        <translation>Copy and offset</translation>
    </message>
    <message>
        <source>阵列加工</source>
        <translation>Array processing</translation>
    </message>
    <message>
        <source>激光器控制</source>
        <translation>Laser control</translation>
    </message>
    <message>
        <source>分块</source>
        <translation>Blocks</translation>
    </message>
    <message>
        <source>分组定位</source>
        <translation>Group locating</translation>
    </message>
    <message>
        <source>显示中间</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>显示相机</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>全选</source>
        <translation>All</translation>
    </message>
    <message>
        <source>反选</source>
        <translation>Invert</translation>
    </message>
    <message>
        <source>选层</source>
        <translation>Layer</translation>
    </message>
    <message>
        <source>选块</source>
        <translation>Blocks</translation>
    </message>
    <message>
        <source>按面积选</source>
        <translation>By area</translation>
    </message>
    <message>
        <source>全清</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>选已切</source>
        <translation>Cut ones</translation>
    </message>
    <message>
        <source>选未切</source>
        <translation>Uncut ones</translation>
    </message>
    <message>
        <source>工艺参数</source>
        <translation>Process</translation>
    </message>
    <message>
        <source>双头切割</source>
        <translation>Double head</translation>
    </message>
    <message>
        <source>卷料参数</source>
        <translation>Coil</translation>
    </message>
    <message>
        <source>双平台参数</source>
        <translation>Two platforms</translation>
    </message>
    <message>
        <source>飞行参数</source>
        <translation>Flying cut</translation>
    </message>
    <message>
        <source>可用编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>撤销</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Redo</translation>
    </message>
    <message>
        <source>合并多段线</source>
        <translation>Merge polylines</translation>
    </message>
    <message>
        <source>拆散多段线</source>
        <translation>Split polylines</translation>
    </message>
    <message>
        <source>群组</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>分离群组</source>
        <translation>Ungroup</translation>
    </message>
    <message>
        <source>内缩外扩</source>
        <translation>Shrink/expand</translation>
    </message>
    <message>
        <source>倒圆角</source>
        <translation>Round corners</translation>
    </message>
    <message>
        <source>引线</source>
        <translation>Leads</translation>
    </message>
    <message>
        <source>参数作图</source>
        <translation>Draw by values</translation>
    </message>
    <message>
        <source>填充</source>
        <translation>Hatch</translation>
    </message>
    <message>
        <source>阵列</source>
        <translation>Array</translation>
    </message>
    <message>
        <source>平移</source>
        <translation>Translate</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>旋转</source>
        <translation>Rotate</translation>
    </message>
    <message>
        <source>镜像</source>
        <translation>Mirror</translation>
    </message>
    <message>
        <source>倾斜</source>
        <translation>Shear</translation>
    </message>
    <message>
        <source>图形</source>
        <translation>Draw</translation>
    </message>
    <message>
        <source>圆</source>
        <translation>Circle</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>跑道</source>
        <translation>Runway</translation>
    </message>
    <message>
        <source>圆弧</source>
        <translation>Arc</translation>
    </message>
    <message>
        <source>多段线</source>
        <translation>Polyline</translation>
    </message>
    <message>
        <source>椭圆</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <source>点</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>测量</source>
        <translation>Measure</translation>
    </message>
    <message>
        <source>文字</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>条码</source>
        <translation>Barcode</translation>
    </message>
    <message>
        <source>设备校正</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>振镜校正</source>
        <translation>Galvo calibration</translation>
    </message>
    <message>
        <source>焦点测量</source>
        <translation>Focus measurement</translation>
    </message>
    <message>
        <source>切割头寻焦</source>
        <translation>Cut-head focus</translation>
    </message>
    <message>
        <source>相机寻焦</source>
        <translation>Camera focus</translation>
    </message>
    <message>
        <source>设备控制</source>
        <translation>Device control</translation>
    </message>
    <message>
        <source>运动控制指令</source>
        <translation>Card commands</translation>
    </message>
    <message>
        <source>运动控制</source>
        <translation>Motor control</translation>
    </message>
    <message>
        <source>设备检测</source>
        <translation>Device check</translation>
    </message>
    <message>
        <source>IO状态</source>
        <translation>IO state</translation>
    </message>
    <message>
        <source>振镜</source>
        <translation>Galvo</translation>
    </message>
    <message>
        <source>相机</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>平台</source>
        <translation>Platform</translation>
    </message>
    <message>
        <source>激光器</source>
        <translation>Laser</translation>
    </message>
    <message>
        <source>电机</source>
        <translation>Motor</translation>
    </message>
    <message>
        <source>系统配置</source>
        <translation>System</translation>
    </message>
    <message>
        <source>调试日志</source>
        <translation>Card log</translation>
    </message>
    <message>
        <source>显示范围</source>
        <translation>Show range</translation>
    </message>
    <message>
        <source>循环切割</source>
        <translation>Cut test</translation>
    </message>
    <message>
        <source>功率检测</source>
        <translation>Power check</translation>
    </message>
    <message>
        <source>软件日志</source>
        <translation>Software log</translation>
    </message>
    <message>
        <source>权限管理</source>
        <translation>Users</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>普通分块</source>
        <translation>Plain blocks</translation>
    </message>
    <message>
        <source>独立分块</source>
        <translation>Free blocks</translation>
    </message>
    <message>
        <source>手动分块</source>
        <translation>Manual blocks</translation>
    </message>
    <message>
        <source>自定义分块</source>
        <translation>Custom blocks</translation>
    </message>
    <message>
        <source>图层%1</source>
        <translation>Layer %1</translation>
    </message>
</context>
<context>
    <name>MainLeft</name>
    <message>
        <source>选择</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>手动排序</source>
        <translation>Manual order</translation>
    </message>
    <message>
        <source>修改起点</source>
        <translation>Change start point</translation>
    </message>
    <message>
        <source>起</source>
        <translation>P</translation>
    </message>
    <message>
        <source>圆</source>
        <translation>Circle</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>跑道</source>
        <translation>Runway</translation>
    </message>
    <message>
        <source>圆弧</source>
        <translation>Arc</translation>
    </message>
    <message>
        <source>多段线</source>
        <translation>Polyline</translation>
    </message>
    <message>
        <source>椭圆</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <source>点</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>测量</source>
        <translation>Measure</translation>
    </message>
    <message>
        <source>文字</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>条码</source>
        <translation>Barcode</translation>
    </message>
    <message>
        <source>居中对齐</source>
        <translation>Centre alignment</translation>
    </message>
    <message>
        <source>中</source>
        <translation>A</translation>
    </message>
    <message>
        <source>全部观察</source>
        <translation>Fit all</translation>
    </message>
    <message>
        <source>选取观察</source>
        <translation>Fit selection</translation>
    </message>
    <message>
        <source>取</source>
        <translation>F</translation>
    </message>
</context>
<context>
    <name>DeviceParamerter</name>
    <message>
        <source>设备参数</source>
        <translation>Device parameters</translation>
    </message>
    <message>
        <source>振镜</source>
        <translation>Galvo</translation>
    </message>
    <message>
        <source>相机</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>平台</source>
        <translation>Platform</translation>
    </message>
    <message>
        <source>激光器</source>
        <translation>Laser</translation>
    </message>
    <message>
        <source>电机</source>
        <translation>Motor</translation>
    </message>
</context>
<context>
    <name>KBlockOrder</name>
    <message>
        <source>左下到右</source>
        <translation>Left bottom to right</translation>
    </message>
    <message>
        <source>左下到上</source>
        <translation>Left bottom to up</translation>
    </message>
    <message>
        <source>左上到下</source>
        <translation>Left up to bottom</translation>
    </message>
    <message>
        <source>左上到右</source>
        <translation>Left up to right</translation>
    </message>
    <message>
        <source>右下到左</source>
        <translation>Right bottom to left</translation>
    </message>
    <message>
        <source>右下到上</source>
        <translation>Right bottom to up</translation>
    </message>
    <message>
        <source>右上到下</source>
        <translation>Right up to bottom</translation>
    </message>
    <message>
        <source>右上到左</source>
        <translation>Right up to left</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
</context>
<context>
    <name>CSplitBlock</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>当前分块宽度(%.0fmm)大于振镜最大分块宽度(%.0fmm);不能分块!</source>
        <translation>The block width (%.0fmm) is larger than the galvo's largest block width (%.0fmm); cannot split!</translation>
    </message>
    <message>
        <source>当前分块宽度(%.0fmm)小于振镜最小分块宽度(%.0fmm);不能分块!</source>
        <translation>The block width (%.0fmm) is smaller than the galvo's smallest block width (%.0fmm); cannot split!</translation>
    </message>
    <message>
        <source>当前分块高度(%.0fmm)大于振镜最大分块高度(%.0fmm);不能分块!</source>
        <translation>The block height (%.0fmm) is larger than the galvo's largest block height (%.0fmm); cannot split!</translation>
    </message>
    <message>
        <source>当前分块高度(%.0fmm)小于振镜最小分块高度(%.0fmm);不能分块!</source>
        <translation>The block height (%.0fmm) is smaller than the galvo's smallest block height (%.0fmm); cannot split!</translation>
    </message>
    <message>
        <source>分块失败，请检查分块参数是否有误！</source>
        <translation>Splitting failed, please check the block parameters!</translation>
    </message>
    <message>
        <source>jqs模式下不可再分块!</source>
        <translation>A job loaded with blocks cannot be split again!</translation>
    </message>
    <message>
        <source>没有选择孔！</source>
        <translation>No hole selected!</translation>
    </message>
</context>
<context>
    <name>SplitBlockDialog</name>
    <message>
        <source>振镜分块</source>
        <translation>Galvo block split</translation>
    </message>
    <message>
        <source>分块宽度:</source>
        <translation>Block width:</translation>
    </message>
    <message>
        <source>分块高度:</source>
        <translation>Block height:</translation>
    </message>
    <message>
        <source>块与块重叠:</source>
        <translation>Block overlap:</translation>
    </message>
    <message>
        <source>顶端空白:</source>
        <translation>Top margin:</translation>
    </message>
    <message>
        <source>底部空白:</source>
        <translation>Bottom margin:</translation>
    </message>
    <message>
        <source>左边空白:</source>
        <translation>Left margin:</translation>
    </message>
    <message>
        <source>右边空白:</source>
        <translation>Right margin:</translation>
    </message>
    <message>
        <source>左右余量:</source>
        <translation>Left/right allowance:</translation>
    </message>
    <message>
        <source>上下余量:</source>
        <translation>Top/bottom allowance:</translation>
    </message>
    <message>
        <source>调整总外框使数据居中</source>
        <translation>Adjust the outer frame to centre the data</translation>
    </message>
    <message>
        <source>分块排序:</source>
        <translation>Block order:</translation>
    </message>
    <message>
        <source>块内排序:</source>
        <translation>Order within blocks:</translation>
    </message>
    <message>
        <source>邻近</source>
        <translation>Nearest</translation>
    </message>
    <message>
        <source>左到右</source>
        <translation>Left to right</translation>
    </message>
    <message>
        <source>右到左</source>
        <translation>Right to left</translation>
    </message>
    <message>
        <source>上到下</source>
        <translation>Top to bottom</translation>
    </message>
    <message>
        <source>下到上</source>
        <translation>Bottom to top</translation>
    </message>
    <message>
        <source>内到外</source>
        <translation>Inside out</translation>
    </message>
    <message>
        <source>外到内</source>
        <translation>Outside in</translation>
    </message>
    <message>
        <source>小到大</source>
        <translation>Small to large</translation>
    </message>
    <message>
        <source>大到小</source>
        <translation>Large to small</translation>
    </message>
    <message>
        <source>分块</source>
        <translation>Split</translation>
    </message>
    <message>
        <source>撤销分块</source>
        <translation>Undo split</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>CManualSplitBlock</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>没有选择孔，不能添加块</source>
        <translation>No holes selected; cannot add a block</translation>
    </message>
    <message>
        <source>选择的孔范围超过振镜最大范围，不能添加块!</source>
        <translation>The selected holes exceed the galvo field; cannot add a block!</translation>
    </message>
    <message>
        <source>不存在分块孔!</source>
        <translation>There are no holes to split!</translation>
    </message>
    <message>
        <source>已经分块情况下不可再分块!</source>
        <translation>The job is already split; cannot split again!</translation>
    </message>
    <message>
        <source>没有获取数据，不能一键分块！</source>
        <translation>No base data taken; cannot split in one step!</translation>
    </message>
    <message>
        <source>选择的孔范围超过振镜最大范围，不能分块</source>
        <translation>The selected holes exceed the galvo field; cannot split</translation>
    </message>
</context>
<context>
    <name>CManualSort</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>jqs模式下不支持手动排序!</source>
        <translation>Manual ordering is not supported in jqs mode!</translation>
    </message>
    <message>
        <source>退出手动排序模式</source>
        <translation>Left manual ordering mode</translation>
    </message>
    <message>
        <source>全部重排</source>
        <translation>Reorder all</translation>
    </message>
</context>
<context>
    <name>ManualSplitBlockDialog</name>
    <message>
        <source>手动分块</source>
        <translation>Manual block split</translation>
    </message>
    <message>
        <source>单个添加块</source>
        <translation>Add single blocks</translation>
    </message>
    <message>
        <source>添加数据到块</source>
        <translation>Add data to block</translation>
    </message>
    <message>
        <source>撤销最近分块</source>
        <translation>Undo latest block</translation>
    </message>
    <message>
        <source>撤销所有分块</source>
        <translation>Undo all blocks</translation>
    </message>
    <message>
        <source>一键分块</source>
        <translation>One-key split</translation>
    </message>
    <message>
        <source>基准X:</source>
        <translation>Base X:</translation>
    </message>
    <message>
        <source>基准Y:</source>
        <translation>Base Y:</translation>
    </message>
    <message>
        <source>间距X:</source>
        <translation>Pitch X:</translation>
    </message>
    <message>
        <source>间距Y:</source>
        <translation>Pitch Y:</translation>
    </message>
    <message>
        <source>行数:</source>
        <translation>Rows:</translation>
    </message>
    <message>
        <source>列数:</source>
        <translation>Columns:</translation>
    </message>
    <message>
        <source>块尺寸偏移:</source>
        <translation>Block size offset:</translation>
    </message>
    <message>
        <source>最大宽度:</source>
        <translation>Max width:</translation>
    </message>
    <message>
        <source>最大高度:</source>
        <translation>Max height:</translation>
    </message>
    <message>
        <source>获取数据</source>
        <translation>Get data</translation>
    </message>
    <message>
        <source>获取间距</source>
        <translation>Get pitch</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>BlockSelect</name>
    <message>
        <source>选择块</source>
        <translation>Select blocks</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>MainRight</name>
    <message>
        <source>混合加工模式下生成数据后不支持该操作！
请撤销数据后再进行修改！</source>
        <translation>Not supported after the data of a mixed process were generated!
Undo the data before changing it!</translation>
    </message>
    <message>
        <source>工艺参数</source>
        <translation>Process parameters</translation>
    </message>
    <message>
        <source>Mark层</source>
        <translation>Mark layer</translation>
    </message>
    <message>
        <source>图层</source>
        <translation>Layer </translation>
    </message>
    <message>
        <source>连续移动</source>
        <translation>Continuous move</translation>
    </message>
    <message>
        <source>步长:</source>
        <translation>Step:</translation>
    </message>
    <message>
        <source>   开    始</source>
        <translation>   Start</translation>
    </message>
    <message>
        <source>   暂    停</source>
        <translation>   Pause</translation>
    </message>
    <message>
        <source>   到定位点</source>
        <translation>   To mark position</translation>
    </message>
    <message>
        <source>   停    止</source>
        <translation>   Stop</translation>
    </message>
    <message>
        <source>   继    续</source>
        <translation>   Resume</translation>
    </message>
    <message>
        <source>   移到零点</source>
        <translation>   Move to zero</translation>
    </message>
    <message>
        <source>   下    料</source>
        <translation>   Unload</translation>
    </message>
    <message>
        <source>   设置零点</source>
        <translation>   Set zero</translation>
    </message>
    <message>
        <source>  相    机</source>
        <translation>  Camera</translation>
    </message>
    <message>
        <source>   数量清零</source>
        <translation>   Reset count</translation>
    </message>
    <message>
        <source>加工数量:   </source>
        <translation>Count:   </translation>
    </message>
    <message>
        <source>切割时不自动定位</source>
        <translation>No automatic locating when repeating</translation>
    </message>
    <message>
        <source>全部加工</source>
        <translation>Process all</translation>
    </message>
    <message>
        <source>以相机参照设置零点</source>
        <translation>Set zero by the camera</translation>
    </message>
    <message>
        <source>启用自动化</source>
        <translation>Automation</translation>
    </message>
    <message>
        <source>切割头:</source>
        <translation>Cut head:</translation>
    </message>
    <message>
        <source>切割头1</source>
        <translation>Cut head 1</translation>
    </message>
    <message>
        <source>切割头2</source>
        <translation>Cut head 2</translation>
    </message>
    <message>
        <source>平台:</source>
        <translation>Platform:</translation>
    </message>
    <message>
        <source>平台1</source>
        <translation>Platform 1</translation>
    </message>
    <message>
        <source>平台2</source>
        <translation>Platform 2</translation>
    </message>
</context>
<context>
    <name>MainBottom</name>
    <message>
        <source>绘图</source>
        <translation>Drawing</translation>
    </message>
    <message>
        <source>系统</source>
        <translation>System</translation>
    </message>
    <message>
        <source>报警</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
</context>
<context>
    <name>MainStatusBar</name>
    <message>
        <source>单次用时:</source>
        <translation>Run time:</translation>
    </message>
    <message>
        <source>总用时:</source>
        <translation>Total time:</translation>
    </message>
    <message>
        <source>总数:</source>
        <translation>Total:</translation>
    </message>
    <message>
        <source>已选:</source>
        <translation>Selected:</translation>
    </message>
    <message>
        <source>涨缩:X:</source>
        <translation>Expansion:X:</translation>
    </message>
</context>
<context>
    <name>CArrayProcess</name>
    <message>
        <source>进入阵列加工</source>
        <translation>Array processing started</translation>
    </message>
    <message>
        <source>阵列加工完成</source>
        <translation>Array processing finished</translation>
    </message>
    <message>
        <source>正在加工，不能退出！</source>
        <translation>Processing is running; cannot exit!</translation>
    </message>
</context>
<context>
    <name>KMarkAction</name>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>条码生成失败：</source>
        <translation>Code could not be generated: </translation>
    </message>
    <message>
        <source>顶点反序</source>
        <translation>Vertices reversed</translation>
    </message>
    <message>
        <source>顶点数:</source>
        <translation>Vertices:</translation>
    </message>
    <message>
        <source>点</source>
        <translation>Point</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>多段线</source>
        <translation>Polyline</translation>
    </message>
    <message>
        <source>样条曲线</source>
        <translation>Spline</translation>
    </message>
    <message>
        <source>圆弧</source>
        <translation>Arc</translation>
    </message>
    <message>
        <source>圆</source>
        <translation>Circle</translation>
    </message>
    <message>
        <source>椭圆</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <source>群组</source>
        <translation>Group</translation>
    </message>
    <message>
        <source>位图</source>
        <translation>Bitmap</translation>
    </message>
    <message>
        <source>文字</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>条码</source>
        <translation>Barcode</translation>
    </message>
    <message>
        <source>填充</source>
        <translation>Hatch</translation>
    </message>
    <message>
        <source>圆角矩形</source>
        <translation>Rounded rectangle</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>顺时针</source>
        <translation>Clockwise</translation>
    </message>
    <message>
        <source>逆时针</source>
        <translation>Counter-clockwise</translation>
    </message>
    <message>
        <source>块模式下不支持填充编辑！</source>
        <translation>Hatch editing is not supported in block mode!</translation>
    </message>
    <message>
        <source>没有选择数据</source>
        <translation>No data selected</translation>
    </message>
    <message>
        <source>填充完成</source>
        <translation>Hatch done</translation>
    </message>
    <message>
        <source>删除填充完成</source>
        <translation>Hatch removed</translation>
    </message>
</context>
<context>
    <name>MarkPropertyPanel</name>
    <message>
        <source>块模式下不可编辑！</source>
        <translation>Cannot edit in block mode!</translation>
    </message>
    <message>
        <source>宽:</source>
        <translation>W:</translation>
    </message>
    <message>
        <source>高:</source>
        <translation>H:</translation>
    </message>
    <message>
        <source>等比</source>
        <translation>Keep ratio</translation>
    </message>
    <message>
        <source>半径:</source>
        <translation>Radius:</translation>
    </message>
    <message>
        <source>起始角度:</source>
        <translation>Start angle:</translation>
    </message>
    <message>
        <source>终止角度:</source>
        <translation>End angle:</translation>
    </message>
    <message>
        <source>方向:</source>
        <translation>Direction:</translation>
    </message>
    <message>
        <source>内容:</source>
        <translation>Content:</translation>
    </message>
    <message>
        <source>字体:</source>
        <translation>Font:</translation>
    </message>
    <message>
        <source>字间距:</source>
        <translation>Spacing:</translation>
    </message>
    <message>
        <source>对齐:</source>
        <translation>Alignment:</translation>
    </message>
    <message>
        <source>左对齐</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>居中</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>右对齐</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>尺寸:</source>
        <translation>Size:</translation>
    </message>
    <message>
        <source>类型:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>模式:</source>
        <translation>Mode:</translation>
    </message>
    <message>
        <source>旋转角度:</source>
        <translation>Rotation:</translation>
    </message>
    <message>
        <source>圆角半径:</source>
        <translation>Corner radius:</translation>
    </message>
    <message>
        <source>起点:</source>
        <translation>Start corner:</translation>
    </message>
    <message>
        <source>左下</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>右下</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>右上</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>左上</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>MarkObjectList</name>
    <message>
        <source>置顶</source>
        <translation>To top</translation>
    </message>
    <message>
        <source>上移</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>下移</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>置底</source>
        <translation>To bottom</translation>
    </message>
</context>
<context>
    <name>DrawTextDialog</name>
    <message>
        <source>添加文字</source>
        <translation>Add text</translation>
    </message>
    <message>
        <source>内容:</source>
        <translation>Content:</translation>
    </message>
    <message>
        <source>字体:</source>
        <translation>Font:</translation>
    </message>
    <message>
        <source>字高:</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>字宽:</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>字间距(0~3):</source>
        <translation>Spacing (0 to 3):</translation>
    </message>
    <message>
        <source>对齐:</source>
        <translation>Alignment:</translation>
    </message>
    <message>
        <source>左下</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>中下</source>
        <translation>Bottom centre</translation>
    </message>
    <message>
        <source>右下</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>左中</source>
        <translation>Middle left</translation>
    </message>
    <message>
        <source>中心</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>右中</source>
        <translation>Middle right</translation>
    </message>
    <message>
        <source>左上</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>中上</source>
        <translation>Top centre</translation>
    </message>
    <message>
        <source>右上</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>修改文字</source>
        <translation>Edit text</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>DrawCodeDialog</name>
    <message>
        <source>条码</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>内容:</source>
        <translation>Content:</translation>
    </message>
    <message>
        <source>类型:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>模式:</source>
        <translation>Cell mode:</translation>
    </message>
    <message>
        <source>标准</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>点阵</source>
        <translation>Dot matrix</translation>
    </message>
    <message>
        <source>圆形</source>
        <translation>Circle</translation>
    </message>
    <message>
        <source>矩形</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>宽度:</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>中心X:</source>
        <translation>Centre X:</translation>
    </message>
    <message>
        <source>中心Y:</source>
        <translation>Centre Y:</translation>
    </message>
    <message>
        <source>生成条码</source>
        <translation>Create code</translation>
    </message>
    <message>
        <source>修改条码</source>
        <translation>Edit code</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CFreeSplitBlock</name>
    <message>
        <source>当前分块宽度(%.0fmm)大于振镜最大分块宽度(%.0fmm);不能分块!</source>
        <translation>The block width (%.0fmm) is larger than the galvo's largest block width (%.0fmm); cannot split!</translation>
    </message>
    <message>
        <source>当前分块宽度(%.0fmm)小于振镜最小分块宽度(%.0fmm);不能分块!</source>
        <translation>The block width (%.0fmm) is smaller than the galvo's smallest block width (%.0fmm); cannot split!</translation>
    </message>
    <message>
        <source>当前分块高度(%.0fmm)大于振镜最大分块高度(%.0fmm);不能分块!</source>
        <translation>The block height (%.0fmm) is larger than the galvo's largest block height (%.0fmm); cannot split!</translation>
    </message>
    <message>
        <source>当前分块高度(%.0fmm)小于振镜最小分块高度(%.0fmm);不能分块!</source>
        <translation>The block height (%.0fmm) is smaller than the galvo's smallest block height (%.0fmm); cannot split!</translation>
    </message>
    <message>
        <source>分块失败，请检查分块参数是否有误！</source>
        <translation>Splitting failed, please check the block parameters!</translation>
    </message>
    <message>
        <source>选择的孔宽度超过振镜分块宽度，不能分块!</source>
        <translation>A hole is wider than the block; cannot split!</translation>
    </message>
    <message>
        <source>选择的孔高度超过振镜分块高度，不能分块!</source>
        <translation>A hole is taller than the block; cannot split!</translation>
    </message>
    <message>
        <source>jqs模式下不可再分块!</source>
        <translation>A split job cannot be split again!</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
</context>
<context>
    <name>CSplitBlockCustom</name>
    <message>
        <source>添加失败!</source>
        <translation>Adding failed!</translation>
    </message>
    <message>
        <source>边界数据已经添加!</source>
        <translation>The boundary is already in the list!</translation>
    </message>
    <message>
        <source>添加成功!</source>
        <translation>Added!</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>不存在分块孔!</source>
        <translation>There are no holes to split!</translation>
    </message>
    <message>
        <source>已经是块模式，不能再预分块！</source>
        <translation>The job is already split; cannot pre-split!</translation>
    </message>
    <message>
        <source>已经存在分块线，不能再预分块！</source>
        <translation>Pre-split lines exist already; cannot pre-split!</translation>
    </message>
    <message>
        <source>分块失败，请检查分块参数是否有误！</source>
        <translation>Splitting failed, please check the block parameters!</translation>
    </message>
    <message>
        <source>jqs模式下不可再分块!</source>
        <translation>A split job cannot be split again!</translation>
    </message>
    <message>
        <source>分块边界数量不符合条件!</source>
        <translation>Too few boundaries!</translation>
    </message>
    <message>
        <source>左侧分块边界数据不符合条件!</source>
        <translation>The left boundary does not enclose the job!</translation>
    </message>
    <message>
        <source>右侧分块边界数据不符合条件!</source>
        <translation>The right boundary does not enclose the job!</translation>
    </message>
    <message>
        <source>顶部分块边界数据不符合条件!</source>
        <translation>The top boundary does not enclose the job!</translation>
    </message>
    <message>
        <source>底部分块边界数据不符合条件!</source>
        <translation>The bottom boundary does not enclose the job!</translation>
    </message>
    <message>
        <source>当前最大分块宽度(%.0fmm)大于振镜最大分块宽度(%.0fmm);不能分块!</source>
        <translation>The largest block width (%.0fmm) is larger than the galvo's largest block width (%.0fmm); cannot split!</translation>
    </message>
    <message>
        <source>当前最大分块高度(%.0fmm)大于振镜最大分块高度(%.0fmm);不能分块!</source>
        <translation>The largest block height (%.0fmm) is larger than the galvo's largest block height (%.0fmm); cannot split!</translation>
    </message>
    <message>
        <source>分块余量小于0，不能分块</source>
        <translation>The block allowance is below 0; cannot split</translation>
    </message>
    <message>
        <source>不存在分块孔！</source>
        <translation>There are no holes to split!</translation>
    </message>
</context>
<context>
    <name>KSplitMessage</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>FreeSplitBlockDialog</name>
    <message>
        <source>独立分块</source>
        <translation>Free Split</translation>
    </message>
    <message>
        <source>分块参数</source>
        <translation>Block Parameters</translation>
    </message>
    <message>
        <source>分块宽度:</source>
        <translation>Block width:</translation>
    </message>
    <message>
        <source>行:</source>
        <translation>Rows:</translation>
    </message>
    <message>
        <source>分块高度:</source>
        <translation>Block height:</translation>
    </message>
    <message>
        <source>列:</source>
        <translation>Columns:</translation>
    </message>
    <message>
        <source>切割顺序:</source>
        <translation>Cut order:</translation>
    </message>
    <message>
        <source>注: 适用孔少,切割次数多,对品质要求高的情况</source>
        <translation>Note: for few holes cut many times at high quality</translation>
    </message>
    <message>
        <source>分块</source>
        <translation>Split</translation>
    </message>
    <message>
        <source>撤销分块</source>
        <translation>Undo Split</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>SplitBlockCustomDialog</name>
    <message>
        <source>自定义分块</source>
        <translation>Custom Split</translation>
    </message>
    <message>
        <source>X边界:</source>
        <translation>X boundaries:</translation>
    </message>
    <message>
        <source>X获取添加</source>
        <translation>Add X</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>X移动</source>
        <translation>Move X</translation>
    </message>
    <message>
        <source>Y边界:</source>
        <translation>Y boundaries:</translation>
    </message>
    <message>
        <source>Y获取添加</source>
        <translation>Add Y</translation>
    </message>
    <message>
        <source>Y移动</source>
        <translation>Move Y</translation>
    </message>
    <message>
        <source>块与块重叠:</source>
        <translation>Block overlap:</translation>
    </message>
    <message>
        <source>左右余量:</source>
        <translation>Side allowance:</translation>
    </message>
    <message>
        <source>上下余量:</source>
        <translation>Top allowance:</translation>
    </message>
    <message>
        <source>分块排序:</source>
        <translation>Block order:</translation>
    </message>
    <message>
        <source>注：第12层为预分块线，切割孔不能有第12层！</source>
        <translation>Note: layer 12 holds the pre-split lines; holes must not be on layer 12!</translation>
    </message>
    <message>
        <source>预分块</source>
        <translation>Pre-split</translation>
    </message>
    <message>
        <source>获取分块线</source>
        <translation>Collect Lines</translation>
    </message>
    <message>
        <source>分块</source>
        <translation>Split</translation>
    </message>
    <message>
        <source>撤销分块</source>
        <translation>Undo Split</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>CDataOffset</name>
    <message>
        <source>X方向有数据偏移超出块的范围，请重新设置平移量</source>
        <translation>The offset in X moves data out of its block; please set the offset again</translation>
    </message>
    <message>
        <source>Y方向有数据偏移超出块的范围，请重新设置平移量</source>
        <translation>The offset in Y moves data out of its block; please set the offset again</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
</context>
<context>
    <name>KEditingView</name>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
</context>
<context>
    <name>DataCopy</name>
    <message>
        <source>复制平移</source>
        <translation>Copy and move</translation>
    </message>
    <message>
        <source>平移量X:</source>
        <translation>Offset X:</translation>
    </message>
    <message>
        <source>平移量Y:</source>
        <translation>Offset Y:</translation>
    </message>
    <message>
        <source>旋转角度:</source>
        <translation>Rotation angle:</translation>
    </message>
    <message>
        <source>平移后刷新</source>
        <translation>Refresh after moving</translation>
    </message>
    <message>
        <source>使用新的层类型</source>
        <translation>Use a new layer type</translation>
    </message>
    <message>
        <source>新的层类型:</source>
        <translation>New layer type:</translation>
    </message>
    <message>
        <source>XY同时平移</source>
        <translation>Move in X and Y</translation>
    </message>
    <message>
        <source>旋转</source>
        <translation>Rotate</translation>
    </message>
</context>
<context>
    <name>CReverseAngle</name>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
</context>
<context>
    <name>DrawEntity</name>
    <message>
        <source>坐标输入有误！</source>
        <translation>Coordinates are not valid!</translation>
    </message>
    <message>
        <source>生成直线完成</source>
        <translation>Line drawn</translation>
    </message>
    <message>
        <source>半径或弧长输入有误，需大于0!</source>
        <translation>Radius and arc must be greater than 0!</translation>
    </message>
    <message>
        <source>半径或弧长输入有误，需大于0</source>
        <translation>Radius and arc must be greater than 0</translation>
    </message>
    <message>
        <source>生成圆弧完成</source>
        <translation>Arc drawn</translation>
    </message>
    <message>
        <source>半径输入有误，需大于0!</source>
        <translation>Radius must be greater than 0!</translation>
    </message>
    <message>
        <source>半径输入有误，需大于0</source>
        <translation>Radius must be greater than 0</translation>
    </message>
    <message>
        <source>生成圆完成</source>
        <translation>Circle drawn</translation>
    </message>
    <message>
        <source>主轴或副轴长度输入有误，均需大于0！</source>
        <translation>Both axes must be greater than 0!</translation>
    </message>
    <message>
        <source>主轴或副轴长度输入有误，均需大于0</source>
        <translation>Both axes must be greater than 0</translation>
    </message>
    <message>
        <source>生成椭圆完成</source>
        <translation>Ellipse drawn</translation>
    </message>
    <message>
        <source>宽度或高度输入有误，均需大于0！</source>
        <translation>Width and height must be greater than 0!</translation>
    </message>
    <message>
        <source>宽度或高度输入有误，均需大于0</source>
        <translation>Width and height must be greater than 0</translation>
    </message>
    <message>
        <source>生成矩形完成</source>
        <translation>Rectangle drawn</translation>
    </message>
    <message>
        <source>输入有误，请重新输入正确边数或者半径！</source>
        <translation>Invalid input: enter a valid number of sides or radius!</translation>
    </message>
    <message>
        <source>输入有误，请重新输入正确边数或者半径</source>
        <translation>Invalid input: enter a valid number of sides or radius</translation>
    </message>
    <message>
        <source>生成正多边形完成</source>
        <translation>Regular polygon drawn</translation>
    </message>
</context>
<context>
    <name>ChamferDialog</name>
    <message>
        <source>倒圆角</source>
        <translation>Round corners</translation>
    </message>
    <message>
        <source>块模式下不可编辑！</source>
        <translation>Cannot edit in block mode!</translation>
    </message>
    <message>
        <source>设置圆角半径:</source>
        <translation>Corner radius:</translation>
    </message>
    <message>
        <source>倒角最小角度:</source>
        <translation>Minimum corner angle:</translation>
    </message>
    <message>
        <source>倒角最大角度:</source>
        <translation>Maximum corner angle:</translation>
    </message>
    <message>
        <source>自动倒圆角不修改起点</source>
        <translation>Keep the start point when rounding automatically</translation>
    </message>
    <message>
        <source>自动倒圆角</source>
        <translation>Round automatically</translation>
    </message>
    <message>
        <source>手动倒圆角</source>
        <translation>Round manually</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>DrawDialogBase</name>
    <message>
        <source>图层:</source>
        <translation>Layer:</translation>
    </message>
    <message>
        <source>图层</source>
        <translation>Layer </translation>
    </message>
    <message>
        <source>顺时针</source>
        <translation>Clockwise</translation>
    </message>
    <message>
        <source>逆时针</source>
        <translation>Counter-clockwise</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>DrawLineDialog</name>
    <message>
        <source>直线</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>起点X:</source>
        <translation>Start X:</translation>
    </message>
    <message>
        <source>起点Y:</source>
        <translation>Start Y:</translation>
    </message>
    <message>
        <source>终点X:</source>
        <translation>End X:</translation>
    </message>
    <message>
        <source>终点Y:</source>
        <translation>End Y:</translation>
    </message>
</context>
<context>
    <name>DrawArcDialog</name>
    <message>
        <source>圆弧</source>
        <translation>Arc</translation>
    </message>
    <message>
        <source>圆心X:</source>
        <translation>Centre X:</translation>
    </message>
    <message>
        <source>圆心Y:</source>
        <translation>Centre Y:</translation>
    </message>
    <message>
        <source>起始角度:</source>
        <translation>Start angle:</translation>
    </message>
    <message>
        <source>终点角度:</source>
        <translation>End angle:</translation>
    </message>
    <message>
        <source>半径:</source>
        <translation>Radius:</translation>
    </message>
</context>
<context>
    <name>DrawCircularDialog</name>
    <message>
        <source>圆</source>
        <translation>Circle</translation>
    </message>
    <message>
        <source>圆心X:</source>
        <translation>Centre X:</translation>
    </message>
    <message>
        <source>圆心Y:</source>
        <translation>Centre Y:</translation>
    </message>
    <message>
        <source>半径:</source>
        <translation>Radius:</translation>
    </message>
    <message>
        <source>起始角度:</source>
        <translation>Start angle:</translation>
    </message>
</context>
<context>
    <name>DrawEllipseDialog</name>
    <message>
        <source>椭圆</source>
        <translation>Ellipse</translation>
    </message>
    <message>
        <source>中心X:</source>
        <translation>Centre X:</translation>
    </message>
    <message>
        <source>中心Y:</source>
        <translation>Centre Y:</translation>
    </message>
    <message>
        <source>宽度:</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>高度:</source>
        <translation>Height:</translation>
    </message>
</context>
<context>
    <name>DrawRectangleDialog</name>
    <message>
        <source>矩形</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>中心X:</source>
        <translation>Centre X:</translation>
    </message>
    <message>
        <source>中心Y:</source>
        <translation>Centre Y:</translation>
    </message>
    <message>
        <source>宽度:</source>
        <translation>Width:</translation>
    </message>
    <message>
        <source>高度:</source>
        <translation>Height:</translation>
    </message>
    <message>
        <source>圆角半径:</source>
        <translation>Corner radius:</translation>
    </message>
    <message>
        <source>旋转角度:</source>
        <translation>Rotation:</translation>
    </message>
    <message>
        <source>起始点:</source>
        <translation>Start corner:</translation>
    </message>
    <message>
        <source>左下</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>右下</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>右上</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>左上</source>
        <translation>Top left</translation>
    </message>
</context>
<context>
    <name>DrawPolygonDialog</name>
    <message>
        <source>正多边形</source>
        <translation>Regular polygon</translation>
    </message>
    <message>
        <source>中心X:</source>
        <translation>Centre X:</translation>
    </message>
    <message>
        <source>中心Y:</source>
        <translation>Centre Y:</translation>
    </message>
    <message>
        <source>边数:</source>
        <translation>Sides:</translation>
    </message>
    <message>
        <source>半径:</source>
        <translation>Radius:</translation>
    </message>
    <message>
        <source>起始角度:</source>
        <translation>Start angle:</translation>
    </message>
    <message>
        <source>生成方式:</source>
        <translation>Construction:</translation>
    </message>
    <message>
        <source>内接于圆</source>
        <translation>Inscribed in circle</translation>
    </message>
    <message>
        <source>外接于圆</source>
        <translation>Circumscribed about circle</translation>
    </message>
</context>
<context>
    <name>HatchSetsEditor</name>
    <message>
        <source>使能轮廓</source>
        <translation>Enable contour</translation>
    </message>
    <message>
        <source>轮廓优先</source>
        <translation>Contour first</translation>
    </message>
    <message>
        <source>圈数</source>
        <translation>Loops</translation>
    </message>
    <message>
        <source>单向填充</source>
        <translation>One-way hatch</translation>
    </message>
    <message>
        <source>双向填充</source>
        <translation>Two-way hatch</translation>
    </message>
    <message>
        <source>弓形填充</source>
        <translation>Bow hatch</translation>
    </message>
    <message>
        <source>回形填充</source>
        <translation>Concentric hatch</translation>
    </message>
    <message>
        <source>平均分布填充线</source>
        <translation>Even line spacing</translation>
    </message>
</context>
<context>
    <name>DrawHatchDialog</name>
    <message>
        <source>填充</source>
        <translation>Hatch</translation>
    </message>
    <message>
        <source>保留填充对象独立</source>
        <translation>Keep hatches independent</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>删除填充</source>
        <translation>Remove hatch</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>DamagedFile</name>
    <message>
        <source>%1无法读取：%2。
无法另存该文件，本次以默认设置运行。</source>
        <translation>%1 cannot be read: %2.
The file could not be set aside; this run uses the default settings.</translation>
    </message>
    <message>
        <source>%1无法读取：%2。
原文件已另存为%3，以默认设置启动。</source>
        <translation>%1 cannot be read: %2.
The file was kept as %3; starting with the default settings.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>不是文件</source>
        <translation>not a file</translation>
    </message>
    <message>
        <source>文件为空</source>
        <translation>the file is empty</translation>
    </message>
    <message>
        <source>JSON数据不完整：%1 (%2)</source>
        <translation>incomplete JSON: %1 (%2)</translation>
    </message>
    <message>
        <source>JSON数据不是对象</source>
        <translation>the JSON text is not an object</translation>
    </message>
    <message>
        <source>JSON数据不是数组</source>
        <translation>the JSON text is not an array</translation>
    </message>
</context>
<context>
    <name>StoreCheck</name>
    <message>
        <source>表不存在</source>
        <translation>the table is missing</translation>
    </message>
    <message>
        <source>表中没有数据</source>
        <translation>the table holds no row</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>参数文件%1中的参数表无法读取：%2。
可保留副本%3，这些表以默认参数启动；或退出程序，不改动任何文件。</source>
        <translation>Parameter tables of the parameter file %1 cannot be read: %2.
Keep a copy %3 and start with default parameters for these tables, or quit without changing any file.</translation>
    </message>
    <message>
        <source>参数文件%1无法读取：%2。
可将其另存为%3，以默认参数启动（安全开关、IO映射、范围、激光器类型、电机比例均为默认值）；或退出程序，不改动任何文件。</source>
        <translation>The parameter file %1 cannot be read: %2.
Keep it as %3 and start with default parameters (safety switches, IO map, ranges, laser type and motor scales all at their defaults), or quit without changing any file.</translation>
    </message>
    <message>
        <source>保留副本并以默认参数启动</source>
        <translation>Keep a copy and start with defaults</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>参数文件无法读取，操作员选择退出</source>
        <translation>The parameter file cannot be read; the operator chose to quit</translation>
    </message>
    <message>
        <source>无法保留参数文件的副本%1，程序退出，不改动任何文件。</source>
        <translation>A copy %1 of the parameter file could not be kept; the program quits without changing any file.</translation>
    </message>
    <message>
        <source>参数文件已另存为%1，以默认参数启动</source>
        <translation>The parameter file was kept as %1; starting with default parameters</translation>
    </message>
    <message>
        <source>%1解析失败：%2 (%3)</source>
        <translation>%1 could not be parsed: %2 (%3)</translation>
    </message>
</context>
<context>
    <name>KUserSetting</name>
    <message>
        <source>不是文件名列表</source>
        <translation>not a list of file names</translation>
    </message>
</context>
<context>
    <name>VersionDialog</name>
    <message>
        <source>版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>软件版本</source>
        <translation>Software</translation>
    </message>
    <message>
        <source>版权</source>
        <translation>Copyright</translation>
    </message>
    <message>
        <source>视觉版本</source>
        <translation>Vision</translation>
    </message>
    <message>
        <source>板卡固件</source>
        <translation>Card firmware</translation>
    </message>
    <message>
        <source>板卡MCC</source>
        <translation>Card MCC</translation>
    </message>
</context>
<context>
    <name>CFlyScan2DMgr</name>
    <message>
        <source>数据规划失败,请降低'飞行加工速度'
或增加'平台最大速度'！</source>
        <translation>Data planning failed: lower the 'flying processing speed'
or raise the 'maximum platform speed'!</translation>
    </message>
    <message>
        <source>图层%d数据规划失败,请降低'飞行加工速度'
或增加'平台最大速度'！</source>
        <translation>Data planning of layer %d failed: lower the 'flying processing speed'
or raise the 'maximum platform speed'!</translation>
    </message>
    <message>
        <source>启动二维飞行切割失败</source>
        <translation>The two-axis flying cut could not be started</translation>
    </message>
    <message>
        <source>二维飞行切割线程未结束，其对象未释放</source>
        <translation>The two-axis flying-cut thread did not end; its objects were not freed</translation>
    </message>
</context>
</TS>
