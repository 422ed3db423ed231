<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AdminLogin</name>
    <message>
        <source>密码输入错误！</source>
        <translation>Wrong password!</translation>
    </message>
    <message>
        <source>两次输入的新密码不一致！</source>
        <translation>The two new passwords differ!</translation>
    </message>
    <message>
        <source>旧密码输入错误，不能修改用户密码！</source>
        <translation>Wrong old password: the password is not changed!</translation>
    </message>
    <message>
        <source>用户密码修改成功，请重新登录！</source>
        <translation>Password changed, please log in again!</translation>
    </message>
    <message>
        <source>板卡连接已断开！</source>
        <translation>The card connection is lost!</translation>
    </message>
    <message>
        <source>板卡连接已断开!</source>
        <translation>The card connection is lost!</translation>
    </message>
</context>
<context>
    <name>CAutoRepeatMarkLocThreadCallback</name>
    <message>
        <source>平台%1自动定位失败,停止识别！</source>
        <translation>Platform %1: automatic locating failed, recognition stopped!</translation>
    </message>
    <message>
        <source>定位失败</source>
        <translation>Locating failed</translation>
    </message>
    <message>
        <source>定位完成</source>
        <translation>Locating done</translation>
    </message>
</context>
<context>
    <name>CAutoRepeatThreadCallback</name>
    <message>
        <source>点击&apos;是&apos;从第一个定位点重新定位，点击&apos;否&apos;则从当前定位点开始定位</source>
        <translation>&apos;Yes&apos; locates again from the first mark, &apos;No&apos; goes on from the current mark</translation>
    </message>
    <message>
        <source>忽略涨缩过大,继续加工</source>
        <translation>Expansion too large, ignored: processing goes on</translation>
    </message>
    <message>
        <source>角度超过设定偏差值，不能加工</source>
        <translation>The angle exceeds the set deviation: cannot process</translation>
    </message>
    <message>
        <source>定位偏移量超过设定偏差值，不能加工</source>
        <translation>The located offset exceeds the set deviation: cannot process</translation>
    </message>
    <message>
        <source>定位成功，准备加工</source>
        <translation>Located, ready to process</translation>
    </message>
</context>
<context>
    <name>CCapTaskMgr</name>
    <message>
        <source>功率检测位置未到达，未出光</source>
        <translation>Power check position not reached, laser not fired</translation>
    </message>
    <message>
        <source>激光器实际值大于参考值，进行降功率</source>
        <translation>Laser power above the reference: lowering the power</translation>
    </message>
    <message>
        <source>激光器实际值小于参考值，进行升功率</source>
        <translation>Laser power below the reference: raising the power</translation>
    </message>
    <message>
        <source>正在进行功率补偿</source>
        <translation>Compensating the power</translation>
    </message>
    <message>
        <source>激光器功率补偿完成</source>
        <translation>Laser power compensated</translation>
    </message>
    <message>
        <source>上次切割切割尾料总长度超过裁刀距，尾料数据清零，继续加工</source>
        <translation>The tail of the last cut was longer than the knife distance: tail data cleared, processing goes on</translation>
    </message>
    <message>
        <source>检测到没有料，将暂停加工，请处理</source>
        <translation>No material detected: processing pauses, please check</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation> does not exist</translation>
    </message>
    <message>
        <source>功率设置失败</source>
        <translation>Setting the power failed</translation>
    </message>
    <message>
        <source>检查到当前文件不存在，请检查文件和路径的有效性</source>
        <translation>The current file does not exist; check the file and its path</translation>
    </message>
    <message>
        <source>切割，图纸，列表上的数据三者不一致，直接退出</source>
        <translation>Cut, drawing and list disagree: processing ends</translation>
    </message>
    <message>
        <source>加工一次暂停</source>
        <translation>Pause after each run</translation>
    </message>
    <message>
        <source>完成指定加工数量提示</source>
        <translation>The given count is done</translation>
    </message>
    <message>
        <source>完成一个文件暂停提示</source>
        <translation>A file is done: paused</translation>
    </message>
    <message>
        <source>功率自动补偿失败，退出加工</source>
        <translation>Automatic power compensation failed: processing ends</translation>
    </message>
    <message>
        <source>本次加工完成，准备下一张</source>
        <translation>This sheet is done, ready for the next</translation>
    </message>
    <message>
        <source>加工完成</source>
        <translation>Processing finished</translation>
    </message>
</context>
<context>
    <name>CDataModelManger</name>
    <message>
        <source>层模式不用解析数据</source>
        <translation>Layer mode: no blocks to read</translation>
    </message>
    <message>
        <source>设置零点到默认位置</source>
        <translation>Zero set to the default position</translation>
    </message>
    <message>
        <source>设置零点到数据中心点</source>
        <translation>Zero set to the centre of the data</translation>
    </message>
    <message>
        <source>设置零点到数据左上角</source>
        <translation>Zero set to the top left of the data</translation>
    </message>
    <message>
        <source>设置零点到数据右上角</source>
        <translation>Zero set to the top right of the data</translation>
    </message>
    <message>
        <source>设置零点到数据左下角</source>
        <translation>Zero set to the bottom left of the data</translation>
    </message>
    <message>
        <source>设置零点到数据右下角</source>
        <translation>Zero set to the bottom right of the data</translation>
    </message>
    <message>
        <source>分块按层加工模式</source>
        <translation>Blocks by layer</translation>
    </message>
    <message>
        <source>不启用按层分块加工时，图层1不能使用一维飞行模式加工！</source>
        <translation>Without block cutting by layer, layer 1 cannot use one-axis flying!</translation>
    </message>
    <message>
        <source>一维飞行模式</source>
        <translation>One-axis flying mode</translation>
    </message>
    <message>
        <source>二维飞行数据的分组定位模块编号与图层不符，不能生成数据！</source>
        <translation>The group locating module numbers of the two-axis flying data do not match the layers: no data generated!</translation>
    </message>
    <message>
        <source>二维飞行模式</source>
        <translation>Two-axis flying mode</translation>
    </message>
    <message>
        <source>轨迹加工模式</source>
        <translation>Path processing mode</translation>
    </message>
    <message>
        <source>普通分块加工模式</source>
        <translation>Plain block processing mode</translation>
    </message>
    <message>
        <source>生成数据</source>
        <translation>Generating data</translation>
    </message>
    <message>
        <source>生成数据成功</source>
        <translation>Data generated</translation>
    </message>
    <message>
        <source>生成数据失败</source>
        <translation>Generating data failed</translation>
    </message>
</context>
<context>
    <name>HIScanner</name>
    <message>
        <source>打开振镜缓冲区失败！</source>
        <translation>Opening the galvo buffer failed!</translation>
    </message>
</context>
<context>
    <name>CFlyScan</name>
    <message>
        <source>打开振镜缓冲区失败！</source>
        <translation>Opening the galvo buffer failed!</translation>
    </message>
    <message>
        <source>未到达飞行开始位置！</source>
        <translation>The flying start position was not reached!</translation>
    </message>
    <message>
        <source>当前飞行切割失败！</source>
        <translation>This flying cut failed!</translation>
    </message>
    <message>
        <source>振镜飞行溢出！</source>
        <translation>Galvo flying overflow!</translation>
    </message>
    <message>
        <source>坐标变换失败！</source>
        <translation>Coordinate transform failed!</translation>
    </message>
    <message>
        <source>未知错误！</source>
        <translation>Unknown error!</translation>
    </message>
    <message>
        <source>打开电机缓冲区失败！</source>
        <translation>Opening the motor buffer failed!</translation>
    </message>
    <message>
        <source>飞行单元%1出错！错误代码：[%2],</source>
        <translation>Flying unit %1 failed! Error code: [%2],</translation>
    </message>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>图层%1速度参数无效，不能加工</source>
        <translation>Layer %1: invalid speed, cannot process</translation>
    </message>
    <message>
        <source>飞行段钻孔时间余量系数无效，不能加工</source>
        <translation>Invalid drilling time margin of the flying segments: cannot process</translation>
    </message>
</context>
<context>
    <name>CGlobalParameter</name>
    <message>
        <source>低通频率取值范围为2~20，请重新输入！</source>
        <translation>The low-pass frequency lies between 2 and 20, please enter it again!</translation>
    </message>
    <message>
        <source>参数保存失败！</source>
        <translation>Parameters could not be saved!</translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Saved successfully</translation>
    </message>
</context>
<context>
    <name>CHardwareConfig</name>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>安全光栅</source>
        <translation>Safety light curtain</translation>
    </message>
    <message>
        <source>安全门</source>
        <translation>Safety door</translation>
    </message>
    <message>
        <source>急停</source>
        <translation>Emergency stop</translation>
    </message>
    <message>
        <source>真空吸附到位</source>
        <translation>Vacuum in place</translation>
    </message>
    <message>
        <source>吸附触发信号</source>
        <translation>Suction trigger</translation>
    </message>
    <message>
        <source>激光器报警</source>
        <translation>Laser alarm</translation>
    </message>
    <message>
        <source>PLC拉料完成</source>
        <translation>PLC pull done</translation>
    </message>
    <message>
        <source>水箱报警</source>
        <translation>Water tank alarm</translation>
    </message>
    <message>
        <source>气压报警</source>
        <translation>Air pressure alarm</translation>
    </message>
    <message>
        <source>有料信号</source>
        <translation>Material present</translation>
    </message>
    <message>
        <source>有料信号2</source>
        <translation>Material present 2</translation>
    </message>
    <message>
        <source>左启动</source>
        <translation>Left start</translation>
    </message>
    <message>
        <source>右启动</source>
        <translation>Right start</translation>
    </message>
    <message>
        <source>左光栅</source>
        <translation>Left light curtain</translation>
    </message>
    <message>
        <source>右光栅</source>
        <translation>Right light curtain</translation>
    </message>
    <message>
        <source>左触发</source>
        <translation>Left trigger</translation>
    </message>
    <message>
        <source>右触发</source>
        <translation>Right trigger</translation>
    </message>
    <message>
        <source>裁料检测</source>
        <translation>Cut detection</translation>
    </message>
    <message>
        <source>裁料检测2</source>
        <translation>Cut detection 2</translation>
    </message>
    <message>
        <source>左吸附到位</source>
        <translation>Left suction in place</translation>
    </message>
    <message>
        <source>右吸附到位</source>
        <translation>Right suction in place</translation>
    </message>
    <message>
        <source>左上料完成</source>
        <translation>Left loading done</translation>
    </message>
    <message>
        <source>右上料完成</source>
        <translation>Right loading done</translation>
    </message>
    <message>
        <source>左下料完成</source>
        <translation>Left unloading done</translation>
    </message>
    <message>
        <source>右下料完成</source>
        <translation>Right unloading done</translation>
    </message>
    <message>
        <source>手动拉料</source>
        <translation>Manual pull</translation>
    </message>
    <message>
        <source>驱动器复位</source>
        <translation>Drive reset</translation>
    </message>
    <message>
        <source>打标到位</source>
        <translation>Marking in place</translation>
    </message>
    <message>
        <source>切割到位</source>
        <translation>Cutting in place</translation>
    </message>
    <message>
        <source>红灯</source>
        <translation>Red lamp</translation>
    </message>
    <message>
        <source>黄灯</source>
        <translation>Yellow lamp</translation>
    </message>
    <message>
        <source>绿灯</source>
        <translation>Green lamp</translation>
    </message>
    <message>
        <source>蜂鸣器</source>
        <translation>Buzzer</translation>
    </message>
    <message>
        <source>真空吸附</source>
        <translation>Vacuum</translation>
    </message>
    <message>
        <source>吹气</source>
        <translation>Blow air</translation>
    </message>
    <message>
        <source>吸盘</source>
        <translation>Suction cup</translation>
    </message>
    <message>
        <source>吸盘2</source>
        <translation>Sucker 2</translation>
    </message>
    <message>
        <source>裁刀</source>
        <translation>Knife</translation>
    </message>
    <message>
        <source>裁刀2</source>
        <translation>Knife 2</translation>
    </message>
    <message>
        <source>PLC电机</source>
        <translation>PLC motor</translation>
    </message>
    <message>
        <source>功率测量</source>
        <translation>Power measurement</translation>
    </message>
    <message>
        <source>压棍</source>
        <translation>Press roller</translation>
    </message>
    <message>
        <source>左上料</source>
        <translation>Left loading</translation>
    </message>
    <message>
        <source>右上料</source>
        <translation>Right loading</translation>
    </message>
    <message>
        <source>左下料</source>
        <translation>Left unloading</translation>
    </message>
    <message>
        <source>右下料</source>
        <translation>Right unloading</translation>
    </message>
    <message>
        <source>左吸附</source>
        <translation>Left suction</translation>
    </message>
    <message>
        <source>右吸附</source>
        <translation>Right suction</translation>
    </message>
    <message>
        <source>切割完成</source>
        <translation>Cutting finished</translation>
    </message>
    <message>
        <source>光路切换</source>
        <translation>Beam switch</translation>
    </message>
    <message>
        <source>模拟量最大值不能超过10.0V！</source>
        <translation>The analog maximum cannot exceed 10.0 V!</translation>
    </message>
    <message>
        <source>模拟量最大值不能小于-10.0V！</source>
        <translation>The analog maximum cannot be below -10.0 V!</translation>
    </message>
    <message>
        <source>回零等待时间过小，请重新输入！</source>
        <translation>The homing time-out is too short, please enter it again!</translation>
    </message>
    <message>
        <source>参数保存失败！</source>
        <translation>Parameters could not be saved!</translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Saved successfully</translation>
    </message>
</context>
<context>
    <name>CInputCheckCallback</name>
    <message>
        <source>输入监控：板卡未响应，等待连接</source>
        <translation>Input watch: the card does not answer, waiting for it</translation>
    </message>
    <message>
        <source>%1轴开环，请检查电机</source>
        <translation>Axis %1 open loop, check the motor</translation>
    </message>
    <message>
        <source>%1轴掉使能，请检查电机</source>
        <translation>Axis %1 disabled, check the motor</translation>
    </message>
    <message>
        <source>%1轴致命跟随误差报警，请检查电机</source>
        <translation>Axis %1 fatal following error, check the motor</translation>
    </message>
    <message>
        <source>%1轴驱动器报警，请检查电机</source>
        <translation>Axis %1 drive alarm, check the motor</translation>
    </message>
    <message>
        <source>按钮按下开始</source>
        <translation>Start button pressed</translation>
    </message>
    <message>
        <source>按钮按下停止</source>
        <translation>Stop button pressed</translation>
    </message>
    <message>
        <source>急停按钮按下</source>
        <translation>Emergency stop pressed</translation>
    </message>
    <message>
        <source>急停按下，请处理</source>
        <translation>Emergency stop pressed, please check</translation>
    </message>
    <message>
        <source>急停按钮弹起</source>
        <translation>Emergency stop released</translation>
    </message>
    <message>
        <source>激光器报警，停止加工</source>
        <translation>Laser alarm: processing stopped</translation>
    </message>
    <message>
        <source>水箱报警，停止加工</source>
        <translation>Water tank alarm: processing stopped</translation>
    </message>
    <message>
        <source>气压报警，停止加工</source>
        <translation>Air pressure alarm: processing stopped</translation>
    </message>
    <message>
        <source>PLC报警，停止加工</source>
        <translation>PLC alarm: processing stopped</translation>
    </message>
    <message>
        <source>电机异常停止加工</source>
        <translation>Motor fault: processing stopped</translation>
    </message>
    <message>
        <source>驱动器复位，清除报警</source>
        <translation>Drive reset, alarm cleared</translation>
    </message>
    <message>
        <source>光栅关闭</source>
        <translation>Light curtain closed</translation>
    </message>
    <message>
        <source>光栅关闭，继续加工</source>
        <translation>Light curtain closed, processing goes on</translation>
    </message>
    <message>
        <source>光栅打开，停止回零</source>
        <translation>Light curtain open: homing stopped</translation>
    </message>
    <message>
        <source>光栅打开，停止加工</source>
        <translation>Light curtain open: processing stopped</translation>
    </message>
    <message>
        <source>光栅打开，暂停加工</source>
        <translation>Light curtain open: processing paused</translation>
    </message>
</context>
<context>
    <name>CMarkLocatorAction</name>
    <message>
        <source>%1电机状态：正极限:[%2] 负极限:[%3] 到位:[%4] 使能:[%5]</source>
        <translation>%1motor state: positive limit:[%2] negative limit:[%3] in position:[%4] enabled:[%5]</translation>
    </message>
    <message>
        <source>%1目标位置：%2 mm,实际位置：%3 mm</source>
        <translation>%1target position: %2 mm, actual position: %3 mm</translation>
    </message>
    <message>
        <source>%1实际位置与目标位置偏差：%2 mm</source>
        <translation>%1deviation of the actual from the target position: %2 mm</translation>
    </message>
    <message>
        <source>%1轴%2</source>
        <translation>%1 axis %2</translation>
    </message>
    <message>
        <source>%1轴速度：%2</source>
        <translation>%1 axis speed: %2</translation>
    </message>
    <message>
        <source>允许公差：%1 mm</source>
        <translation>Tolerance: %1 mm</translation>
    </message>
    <message>
        <source>同步到位时间：%1 ms</source>
        <translation>In-position time: %1 ms</translation>
    </message>
    <message>
        <source>平台%1未到达指定位置：
</source>
        <translation>Platform %1 did not reach the position:
</translation>
    </message>
    <message>
        <source>[相对]目标位置:(%1,%2) 实际位置:(%3,%4)
</source>
        <translation>[relative] target:(%1,%2) actual:(%3,%4)
</translation>
    </message>
    <message>
        <source>[绝对]目标位置:(%1,%2) 实际位置:(%3,%4)
</source>
        <translation>[absolute] target:(%1,%2) actual:(%3,%4)
</translation>
    </message>
    <message>
        <source>到位偏差:(%1,%2) 允许公差：[%3] 超时时间：[%4] ms
</source>
        <translation>In-position deviation:(%1,%2) tolerance: [%3] time-out: [%4] ms
</translation>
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
        <source>同步移到定点位置查询通讯错误</source>
        <translation>Moving to the mark: the position query failed</translation>
    </message>
    <message>
        <source>移动定位点时,</source>
        <translation>Moving to the mark, </translation>
    </message>
    <message>
        <source>X轴碰到正极限</source>
        <translation>the X axis hit its positive limit</translation>
    </message>
    <message>
        <source>X轴碰到负极限</source>
        <translation>the X axis hit its negative limit</translation>
    </message>
    <message>
        <source>%1轴碰到正极限</source>
        <translation>axis %1 hit its positive limit</translation>
    </message>
    <message>
        <source>%1轴碰到负极限</source>
        <translation>axis %1 hit its negative limit</translation>
    </message>
    <message>
        <source>%1轴极限信号受到干扰触发，导致平台%2停止，需要重新移动到目标位置</source>
        <translation>A disturbance tripped the limit of axis %1 and stopped platform %2; it moves to the target again</translation>
    </message>
    <message>
        <source>%1轴极限受到干扰触发，请处理干扰后重新加工</source>
        <translation>A disturbance tripped the limit of axis %1; remove it and process again</translation>
    </message>
    <message>
        <source>%1轴极限受到干扰触发</source>
        <translation>A disturbance tripped the limit of axis %1</translation>
    </message>
    <message>
        <source>同步移到定位点超时之后再次查询恢复正常</source>
        <translation>After the time-out of the move to the mark the query answers again</translation>
    </message>
    <message>
        <source>X、Y2轴未能及时到达定位点报警提示
<byte value="xd"/>
<byte value="xd"/></source>
        <translation>The X and Y2 axes did not reach the mark in time
<byte value="xd"/>
<byte value="xd"/></translation>
    </message>
    <message>
        <source>XY轴未能及时到达定位点报警提示
<byte value="xd"/>
<byte value="xd"/></source>
        <translation>The X and Y axes did not reach the mark in time
<byte value="xd"/>
<byte value="xd"/></translation>
    </message>
    <message>
        <source>X轴未能及时到达定位点报警提示
<byte value="xd"/>
<byte value="xd"/></source>
        <translation>The X axis did not reach the mark in time
<byte value="xd"/>
<byte value="xd"/></translation>
    </message>
    <message>
        <source>Y2 轴未能及时到达定位点报警提示
<byte value="xd"/>
<byte value="xd"/></source>
        <translation>The Y2 axis did not reach the mark in time
<byte value="xd"/>
<byte value="xd"/></translation>
    </message>
    <message>
        <source>Y轴未能及时到达定位点报警提示
<byte value="xd"/>
<byte value="xd"/></source>
        <translation>The Y axis did not reach the mark in time
<byte value="xd"/>
<byte value="xd"/></translation>
    </message>
    <message>
        <source>请检查驱动器是否有报警和刚性是否满足要求</source>
        <translation>Check the drives for alarms and their stiffness</translation>
    </message>
    <message>
        <source>Mark点个数少于四个,是否继续计算变形参数?</source>
        <translation>Fewer than four marks: compute the deformation anyway?</translation>
    </message>
    <message>
        <source>变形参数涨缩量过大，是否仍使用此变形参数？</source>
        <translation>The expansion of the deformation is too large: use it anyway?</translation>
    </message>
    <message>
        <source>Mark点识别</source>
        <translation>Mark recognition</translation>
    </message>
    <message>
        <source>没有任务活动</source>
        <translation>No task running</translation>
    </message>
    <message>
        <source>没有要识别的选中项</source>
        <translation>Nothing selected to recognise</translation>
    </message>
    <message>
        <source>识别失败</source>
        <translation>Recognition failed</translation>
    </message>
    <message>
        <source>用户中止</source>
        <translation>Stopped by the user</translation>
    </message>
    <message>
        <source>真空吸附NG不能加工</source>
        <translation>Vacuum not in place: cannot process</translation>
    </message>
    <message>
        <source>识别失败，超时退出！</source>
        <translation>Recognition failed: time-out!</translation>
    </message>
    <message>
        <source>读取平台位置失败</source>
        <translation>Reading the platform position failed</translation>
    </message>
    <message>
        <source>进入精准定位模式</source>
        <translation>Precise locating mode</translation>
    </message>
</context>
<context>
    <name>CMotionControlManager</name>
    <message>
        <source>电机速度参数无效：</source>
        <translation>Invalid motor speed: </translation>
    </message>
    <message>
        <source>回零完成</source>
        <translation>Homed</translation>
    </message>
    <message>
        <source>左击移动</source>
        <translation>Left click moves</translation>
    </message>
    <message>
        <source>输入指令:</source>
        <translation>Command: </translation>
    </message>
    <message>
        <source>指令反馈:</source>
        <translation>Reply: </translation>
    </message>
    <message>
        <source>   停    止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>回零</source>
        <translation>Homing</translation>
    </message>
    <message>
        <source>%1轴回零完成</source>
        <translation>Axis %1 homed</translation>
    </message>
    <message>
        <source>回零超时退出！</source>
        <translation>Homing timed out!</translation>
    </message>
</context>
<context>
    <name>CMotionCtrl</name>
    <message>
        <source>输入指令:</source>
        <translation>Command: </translation>
    </message>
    <message>
        <source>指令反馈:</source>
        <translation>Reply: </translation>
    </message>
    <message>
        <source>%1轴往正方向移动</source>
        <translation>Axis %1 moves in the positive direction</translation>
    </message>
    <message>
        <source>%1轴往负方向移动</source>
        <translation>Axis %1 moves in the negative direction</translation>
    </message>
    <message>
        <source>指令反馈:设置当前电机速度为</source>
        <translation>Reply: motor speed set to </translation>
    </message>
    <message>
        <source>电机速度参数无效：</source>
        <translation>Invalid motor speed: </translation>
    </message>
    <message>
        <source>设置电机参数</source>
        <translation>Motor parameters set</translation>
    </message>
    <message>
        <source>回零完成</source>
        <translation>Homed</translation>
    </message>
    <message>
        <source>回零超时退出！</source>
        <translation>Homing timed out!</translation>
    </message>
    <message>
        <source>%1轴开始回零</source>
        <translation>Axis %1 starts homing</translation>
    </message>
    <message>
        <source>用户中止回零</source>
        <translation>Homing stopped by the user</translation>
    </message>
    <message>
        <source>%1轴回零完成</source>
        <translation>Axis %1 homed</translation>
    </message>
</context>
<context>
    <name>CProcessAction</name>
    <message>
        <source>没有启用拉料不能进行自动化加工！</source>
        <translation>Automatic production needs material pull!</translation>
    </message>
    <message>
        <source>选择加工的孔为0，请重新选择！</source>
        <translation>Nothing selected to process, please select again!</translation>
    </message>
    <message>
        <source>选择加工的孔超过切割头加工范围</source>
        <translation>The selection lies beyond the cut head&apos;s range</translation>
    </message>
    <message>
        <source>选择加工的孔超过振镜加工范围</source>
        <translation>The selection lies beyond the galvo&apos;s range</translation>
    </message>
    <message>
        <source>勾选了加工前检查定位是否完成，检查未进行定位，不能加工</source>
        <translation>Locating before processing is required and was not done: cannot process</translation>
    </message>
    <message>
        <source>条码生成失败，不能加工</source>
        <translation>The barcode could not be made: cannot process</translation>
    </message>
    <message>
        <source>补偿失败，不能加工</source>
        <translation>Compensation failed: cannot process</translation>
    </message>
</context>
<context>
    <name>CSendlineSDGThreadCallback</name>
    <message>
        <source>缓冲启动握手超时，加工中止</source>
        <translation>The buffer start handshake timed out: processing stopped</translation>
    </message>
    <message>
        <source>振镜数据发送失败，加工中止</source>
        <translation>Sending the galvo data failed: processing stopped</translation>
    </message>
</context>
<context>
    <name>CUserParaConfig</name>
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
        <source>当前分块宽度(%.0fmm)大于振镜最大分块宽度(%.0fmm),
请重新输入!</source>
        <translation>The block width (%.0fmm) exceeds the galvo&apos;s largest block width (%.0fmm),
please enter it again!</translation>
    </message>
    <message>
        <source>当前分块宽度(%.0fmm)小于振镜最小分块宽度(%.0fmm);
请重新输入!</source>
        <translation>The block width (%.0fmm) is below the galvo&apos;s smallest block width (%.0fmm);
please enter it again!</translation>
    </message>
    <message>
        <source>当前分块高度(%.0fmm)大于振镜最大分块高度(%.0fmm);
请重新输入!</source>
        <translation>The block height (%.0fmm) exceeds the galvo&apos;s largest block height (%.0fmm);
please enter it again!</translation>
    </message>
    <message>
        <source>当前分块高度(%.0fmm)小于振镜最小分块高度(%.0fmm);
请重新输入!</source>
        <translation>The block height (%.0fmm) is below the galvo&apos;s smallest block height (%.0fmm);
please enter it again!</translation>
    </message>
    <message>
        <source>当前整体偏移补偿X1(%.3f)设置较大，是否继续使用该值？</source>
        <translation>The overall offset X1 (%.3f) is large: keep it?</translation>
    </message>
    <message>
        <source>当前整体偏移补偿X2(%.3f)设置较大，是否继续使用该值？</source>
        <translation>The overall offset X2 (%.3f) is large: keep it?</translation>
    </message>
    <message>
        <source>当前整体偏移补偿Y1(%.3f)设置较大，是否继续使用该值？</source>
        <translation>The overall offset Y1 (%.3f) is large: keep it?</translation>
    </message>
    <message>
        <source>当前整体偏移补偿Y2(%.3f)设置较大，是否继续使用该值？</source>
        <translation>The overall offset Y2 (%.3f) is large: keep it?</translation>
    </message>
    <message>
        <source>当前整体旋转角度1(%.3f)设置较大，是否继续使用该值？</source>
        <translation>The overall rotation 1 (%.3f) is large: keep it?</translation>
    </message>
    <message>
        <source>当前整体旋转角度2(%.3f)设置较大，是否继续使用该值？</source>
        <translation>The overall rotation 2 (%.3f) is large: keep it?</translation>
    </message>
    <message>
        <source>当前整体偏移补偿X(%.3f)设置较大，是否继续使用该值？</source>
        <translation>The overall offset X (%.3f) is large: keep it?</translation>
    </message>
    <message>
        <source>当前整体偏移补偿Y(%.3f)设置较大，是否继续使用该值？</source>
        <translation>The overall offset Y (%.3f) is large: keep it?</translation>
    </message>
    <message>
        <source>当前整体缩放补偿X(%.3f)设置较大，是否继续使用该值？</source>
        <translation>The overall scaling X (%.3f) is large: keep it?</translation>
    </message>
    <message>
        <source>当前整体缩放补偿Y(%.3f)设置较大，是否继续使用该值？</source>
        <translation>The overall scaling Y (%.3f) is large: keep it?</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
</context>
<context>
    <name>CameraParameter</name>
    <message>
        <source>相机类型</source>
        <translation>Camera type</translation>
    </message>
    <message>
        <source>图像宽度(像素)</source>
        <translation>Image width (px)</translation>
    </message>
    <message>
        <source>图像高度(像素)</source>
        <translation>Image height (px)</translation>
    </message>
    <message>
        <source>像素比例(像素/mm)</source>
        <translation>Pixel scale (px/mm)</translation>
    </message>
    <message>
        <source>像素比例2(像素/mm)</source>
        <translation>Pixel scale 2 (px/mm)</translation>
    </message>
    <message>
        <source>标定距离(mm)</source>
        <translation>Calibration distance (mm)</translation>
    </message>
    <message>
        <source>相机轴零位(mm)</source>
        <translation>Camera axis zero (mm)</translation>
    </message>
    <message>
        <source>相机焦距(mm)</source>
        <translation>Camera focus (mm)</translation>
    </message>
    <message>
        <source>相机焦距2(mm)</source>
        <translation>Camera focus 2 (mm)</translation>
    </message>
    <message>
        <source>切割头焦距(mm)</source>
        <translation>Cut head focus (mm)</translation>
    </message>
    <message>
        <source>切割头焦距2(mm)</source>
        <translation>Cut head focus 2 (mm)</translation>
    </message>
    <message>
        <source>切割头高度(mm)</source>
        <translation>Cut head height (mm)</translation>
    </message>
    <message>
        <source>相机1偏移X(mm)</source>
        <translation>Camera 1 offset X (mm)</translation>
    </message>
    <message>
        <source>相机1偏移Y(mm)</source>
        <translation>Camera 1 offset Y (mm)</translation>
    </message>
    <message>
        <source>相机2偏移X(mm)</source>
        <translation>Camera 2 offset X (mm)</translation>
    </message>
    <message>
        <source>相机2偏移Y(mm)</source>
        <translation>Camera 2 offset Y (mm)</translation>
    </message>
    <message>
        <source>图形尺寸(mm)</source>
        <translation>Figure size (mm)</translation>
    </message>
    <message>
        <source>重复次数</source>
        <translation>Repeats</translation>
    </message>
    <message>
        <source>填充间距(mm)</source>
        <translation>Hatch distance (mm)</translation>
    </message>
    <message>
        <source>图像</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>按Y方向标定</source>
        <translation>Calibrate along Y</translation>
    </message>
    <message>
        <source>不打标直接标定</source>
        <translation>Calibrate without marking</translation>
    </message>
    <message>
        <source>X向比例</source>
        <translation>X scale</translation>
    </message>
    <message>
        <source>Y向比例</source>
        <translation>Y scale</translation>
    </message>
    <message>
        <source>自动标定比例</source>
        <translation>Calibrate the scale</translation>
    </message>
    <message>
        <source>焦距</source>
        <translation>Focus</translation>
    </message>
    <message>
        <source>读取相机焦距</source>
        <translation>Read camera focus</translation>
    </message>
    <message>
        <source>到相机焦距</source>
        <translation>To camera focus</translation>
    </message>
    <message>
        <source>读取切割头焦距</source>
        <translation>Read cut head focus</translation>
    </message>
    <message>
        <source>到切割头焦距</source>
        <translation>To cut head focus</translation>
    </message>
    <message>
        <source>读取切割头高度</source>
        <translation>Read cut head height</translation>
    </message>
    <message>
        <source>到切割头高度</source>
        <translation>To cut head height</translation>
    </message>
    <message>
        <source>相机偏移</source>
        <translation>Camera offset</translation>
    </message>
    <message>
        <source>获取偏移1</source>
        <translation>Take offset 1</translation>
    </message>
    <message>
        <source>获取偏移2</source>
        <translation>Take offset 2</translation>
    </message>
    <message>
        <source>识别偏移1</source>
        <translation>Recognise offset 1</translation>
    </message>
    <message>
        <source>识别偏移2</source>
        <translation>Recognise offset 2</translation>
    </message>
    <message>
        <source>到相机1</source>
        <translation>To camera 1</translation>
    </message>
    <message>
        <source>到相机2</source>
        <translation>To camera 2</translation>
    </message>
    <message>
        <source>绑定相机1</source>
        <translation>Bind camera 1</translation>
    </message>
    <message>
        <source>绑定相机2</source>
        <translation>Bind camera 2</translation>
    </message>
    <message>
        <source>自动获取偏移量</source>
        <translation>Take the offset</translation>
    </message>
    <message>
        <source>验证中心</source>
        <translation>Check the centre</translation>
    </message>
    <message>
        <source>测试图形</source>
        <translation>Test shape</translation>
    </message>
    <message>
        <source>方形</source>
        <translation>Square</translation>
    </message>
    <message>
        <source>圆</source>
        <translation>Circle</translation>
    </message>
    <message>
        <source>十字架</source>
        <translation>Cross</translation>
    </message>
    <message>
        <source>填充</source>
        <translation>Hatch</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>CameraSettingParameter</name>
    <message>
        <source>保存成功</source>
        <translation>Saved successfully</translation>
    </message>
    <message>
        <source>参数保存失败！</source>
        <translation>Parameters could not be saved!</translation>
    </message>
    <message>
        <source>识别失败！</source>
        <translation>Recognition failed!</translation>
    </message>
    <message>
        <source>到相机1</source>
        <translation>To camera 1</translation>
    </message>
    <message>
        <source>到相机2</source>
        <translation>To camera 2</translation>
    </message>
    <message>
        <source>验证中心</source>
        <translation>Check the centre</translation>
    </message>
    <message>
        <source>自动获取偏移量</source>
        <translation>Take the offset</translation>
    </message>
    <message>
        <source>绑定相机1</source>
        <translation>Bind camera 1</translation>
    </message>
    <message>
        <source>绑定相机2</source>
        <translation>Bind camera 2</translation>
    </message>
    <message>
        <source>标定距离为0，无法计算</source>
        <translation>The calibration distance is 0: nothing to compute</translation>
    </message>
    <message>
        <source>刻画方形</source>
        <translation>Marking a square</translation>
    </message>
    <message>
        <source>刻画圆</source>
        <translation>Marking a circle</translation>
    </message>
    <message>
        <source>刻画十字架</source>
        <translation>Marking a cross</translation>
    </message>
</context>
<context>
    <name>CapAutoProcess</name>
    <message>
        <source>加工余量为0，不能加工！</source>
        <translation>Nothing left to process!</translation>
    </message>
    <message>
        <source>拉料轴同步到位超时报警，请检查拉料轴刚性</source>
        <translation>The pull axis did not arrive in time; check its stiffness</translation>
    </message>
    <message>
        <source>检测到没有料，将暂停加工，请处理</source>
        <translation>No material detected: processing pauses, please check</translation>
    </message>
</context>
<context>
    <name>DualPlatArraySelect</name>
    <message>
        <source>阵列块</source>
        <translation>Array cell</translation>
    </message>
    <message>
        <source>非阵列块</source>
        <translation>Not in the array</translation>
    </message>
    <message>
        <source>已阵列块</source>
        <translation>Processed cell</translation>
    </message>
</context>
<context>
    <name>DualPlatAutoProcess</name>
    <message>
        <source>开始阵列加工...</source>
        <translation>Array processing starts...</translation>
    </message>
    <message>
        <source>阵列定位块数超过50，不能逐块定位</source>
        <translation>More than 50 array blocks: they cannot be located one by one</translation>
    </message>
    <message>
        <source>阵列加工中止</source>
        <translation>Array processing stopped</translation>
    </message>
    <message>
        <source>阵列加工扫描切割失败！</source>
        <translation>Array processing: the scan cut failed!</translation>
    </message>
    <message>
        <source>阵列加工结束！</source>
        <translation>Array processing done!</translation>
    </message>
    <message>
        <source>平台1阵列块%1开始定位</source>
        <translation>Platform 1: locating array block %1</translation>
    </message>
    <message>
        <source>平台2阵列块%1开始定位</source>
        <translation>Platform 2: locating array block %1</translation>
    </message>
    <message>
        <source>平台1线程启动失败</source>
        <translation>Platform 1: the worker did not start</translation>
    </message>
    <message>
        <source>平台2线程启动失败</source>
        <translation>Platform 2: the worker did not start</translation>
    </message>
    <message>
        <source>Y轴同步到位超时报警，即将退出加工</source>
        <translation>The Y axis did not arrive in time: processing ends</translation>
    </message>
    <message>
        <source>Y2轴同步到位超时报警，即将退出加工</source>
        <translation>The Y2 axis did not arrive in time: processing ends</translation>
    </message>
    <message>
        <source>%1轴同步到位超时报警，即将退出加工</source>
        <translation>Axis %1 did not arrive in time: processing ends</translation>
    </message>
</context>
<context>
    <name>ECVisitor</name>
    <message>
        <source>限位监控：板卡未响应，等待连接</source>
        <translation>Limit watch: the card does not answer, waiting for it</translation>
    </message>
</context>
<context>
    <name>EditShearDialog</name>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
</context>
<context>
    <name>EditTranslateDialog</name>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
</context>
<context>
    <name>EntityGCode</name>
    <message>
        <source>位图分辨率或尺寸超出范围，不生成G代码</source>
        <translation>Bitmap resolution or size out of range: no G code made</translation>
    </message>
</context>
<context>
    <name>Fly2DCutDialog</name>
    <message>
        <source>二维飞行</source>
        <translation>Two-axis flying</translation>
    </message>
</context>
<context>
    <name>Fly2DCutPara</name>
    <message>
        <source>二维飞行不支持切割点类型数据！</source>
        <translation>Two-axis flying cannot cut points!</translation>
    </message>
    <message>
        <source>二维飞行不支持切割条码类型数据！</source>
        <translation>Two-axis flying cannot cut barcodes!</translation>
    </message>
    <message>
        <source>二维飞行使用填充飞行模式下不支持传入已填充类型数据！</source>
        <translation>Two-axis flying with hatching cannot take data already hatched!</translation>
    </message>
    <message>
        <source>振镜飞行区域(%.0fmm)不能大于振镜有效区域(%.0fmm)，
请重新输入！</source>
        <translation>The galvo flying area (%.0fmm) cannot exceed the galvo&apos;s working area (%.0fmm),
please enter it again!</translation>
    </message>
    <message>
        <source>振镜有效区域(%.0fmm)不能大于振镜校正区域(%.0fmm)，
请重新输入！</source>
        <translation>The galvo&apos;s working area (%.0fmm) cannot exceed its calibrated area (%.0fmm),
please enter it again!</translation>
    </message>
    <message>
        <source>平台最大速度(%.3f)不能小于0！</source>
        <translation>The platform&apos;s top speed (%.3f) cannot be below 0!</translation>
    </message>
    <message>
        <source>飞行加工速度(%.3f)不能小于0！</source>
        <translation>The flying speed (%.3f) cannot be below 0!</translation>
    </message>
    <message>
        <source>参数保存失败！</source>
        <translation>Parameters could not be saved!</translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Saved successfully</translation>
    </message>
</context>
<context>
    <name>GalvoSettingParameter</name>
    <message>
        <source>振镜方向测试超时！</source>
        <translation>The galvo direction test timed out!</translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Saved successfully</translation>
    </message>
    <message>
        <source>参数保存失败！</source>
        <translation>Parameters could not be saved!</translation>
    </message>
    <message>
        <source>是否重置振镜校正参数？</source>
        <translation>Reset the galvo calibration?</translation>
    </message>
    <message>
        <source>导入振镜校正文件</source>
        <translation>Load a galvo correction file</translation>
    </message>
    <message>
        <source>导入振镜校正文件：</source>
        <translation>Galvo correction file loaded: </translation>
    </message>
</context>
<context>
    <name>HardwareConfigDialog</name>
    <message>
        <source>系统配置</source>
        <translation>System configuration</translation>
    </message>
</context>
<context>
    <name>VarnokFile</name>
    <message>
        <source>VarnokCut.db打开失败!</source>
        <translation>VarnokCut.db could not be opened!</translation>
    </message>
    <message>
        <source>数据为Null,操作拦截</source>
        <translation>No data: nothing done</translation>
    </message>
</context>
<context>
    <name>KActionDispatch</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>要关闭程序吗 </source>
        <translation>Close the program? </translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>阵列参数有误</source>
        <translation>Invalid array values</translation>
    </message>
    <message>
        <source>矩形阵列</source>
        <translation>Rectangular array</translation>
    </message>
</context>
<context>
    <name>KCurseManager</name>
    <message>
        <source>warning: curse is empty</source>
        <translation>warning: the curve is empty</translation>
    </message>
</context>
<context>
    <name>KCutter</name>
    <message>
        <source>振镜校正文件路径过长：</source>
        <translation>Galvo correction file path too long: </translation>
    </message>
    <message>
        <source>二维飞行切换坐标系失败，不能加工！</source>
        <translation>Two-axis flying: switching the coordinate system failed, cannot process!</translation>
    </message>
    <message>
        <source>启动二维飞行失败！</source>
        <translation>Starting the two-axis flight failed!</translation>
    </message>
    <message>
        <source>二维飞行轴触碰到了极限，停止飞行</source>
        <translation>A two-axis flying axis hit its limit: flight stopped</translation>
    </message>
    <message>
        <source>二维飞行触碰到了极限，停止飞行</source>
        <translation>The two-axis flight hit a limit: flight stopped</translation>
    </message>
    <message>
        <source>报警提示</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>没有进行数据规划,不能加工!</source>
        <translation>No data planned: cannot process!</translation>
    </message>
    <message>
        <source>图形宽度小于0，不能进行飞行填充规划</source>
        <translation>Figure width below 0: no flying hatch planned</translation>
    </message>
    <message>
        <source>图形高度小于0，不能进行飞行填充规划</source>
        <translation>Figure height below 0: no flying hatch planned</translation>
    </message>
    <message>
        <source>二维飞行填充间距(%.3f)不能大于图形宽度(%.3f)</source>
        <translation>The two-axis flying hatch distance (%.3f) cannot exceed the figure width (%.3f)</translation>
    </message>
    <message>
        <source>二维飞行填充间距(%.3f)不能大于图形高度(%.3f)</source>
        <translation>The two-axis flying hatch distance (%.3f) cannot exceed the figure height (%.3f)</translation>
    </message>
</context>
<context>
    <name>KMarkAction</name>
    <message>
        <source>%1 已存在，要替换它吗？</source>
        <translation>%1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>文件不存在！</source>
        <translation>The file does not exist!</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>保存文件</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>作业文件附加数据保存失败：</source>
        <translation>Saving job file data failed: </translation>
    </message>
    <message>
        <source>要保存当前文档吗？</source>
        <translation>Save the current document?</translation>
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
        <source>取消操作</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>KMotionManager</name>
    <message>
        <source>Mcc命令 -&gt; </source>
        <translation>Card command -&gt; </translation>
    </message>
    <message>
        <source>Mcc回应 &lt;= </source>
        <translation>Card reply &lt;= </translation>
    </message>
</context>
<context>
    <name>KProcessParameter</name>
    <message>
        <source>导出工艺参数失败：图层序号无效</source>
        <translation>Exporting the process parameters failed: invalid layer number</translation>
    </message>
    <message>
        <source>导出工艺参数</source>
        <translation>Export process parameters</translation>
    </message>
    <message>
        <source>导出工艺参数失败：无法写入文件</source>
        <translation>Exporting the process parameters failed: the file cannot be written</translation>
    </message>
    <message>
        <source>导入工艺参数失败：图层序号无效</source>
        <translation>Importing the process parameters failed: invalid layer number</translation>
    </message>
    <message>
        <source>导入工艺参数</source>
        <translation>Import process parameters</translation>
    </message>
    <message>
        <source>导入工艺参数失败：无法打开文件</source>
        <translation>Importing the process parameters failed: the file cannot be opened</translation>
    </message>
    <message>
        <source>导入工艺参数失败：文件格式错误</source>
        <translation>Importing the process parameters failed: wrong file format</translation>
    </message>
</context>
<context>
    <name>KThreadStop</name>
    <message>
        <source>线程退出超时：</source>
        <translation>A thread did not end in time: </translation>
    </message>
</context>
<context>
    <name>KVisionView</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>NG</source>
        <translation>NG</translation>
    </message>
    <message>
        <source>取图识别</source>
        <translation>Grab and recognise</translation>
    </message>
    <message>
        <source>仅取图</source>
        <translation>Grab only</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>保存图片</source>
        <translation>Save picture</translation>
    </message>
    <message>
        <source>识别失败</source>
        <translation>Recognition failed</translation>
    </message>
</context>
<context>
    <name>LaserSettingParameter</name>
    <message>
        <source>频率低于最小值，请使用最小值！</source>
        <translation>The frequency is below the minimum; the minimum is used!</translation>
    </message>
    <message>
        <source>频率超过最大值，请使用最大值！</source>
        <translation>The frequency is above the maximum; the maximum is used!</translation>
    </message>
    <message>
        <source>占空比低于最小值，请使用最小值！</source>
        <translation>The duty cycle is below the minimum; the minimum is used!</translation>
    </message>
    <message>
        <source>占空比超过最大值，请使用最大值！</source>
        <translation>The duty cycle is above the maximum; the maximum is used!</translation>
    </message>
    <message>
        <source>功率超过最大值，请重使用最大值！</source>
        <translation>The power is above the maximum; the maximum is used!</translation>
    </message>
    <message>
        <source>功率低于最小值，请使用最小值！</source>
        <translation>The power is below the minimum; the minimum is used!</translation>
    </message>
    <message>
        <source>激光器正在调节电流，请稍候</source>
        <translation>The laser is adjusting its current, please wait</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>参数保存失败！</source>
        <translation>Parameters could not be saved!</translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Saved successfully</translation>
    </message>
    <message>
        <source>激光器出光</source>
        <translation>Laser on</translation>
    </message>
    <message>
        <source>是否要打开激光？</source>
        <translation>Switch the laser on?</translation>
    </message>
    <message>
        <source>打开光闸</source>
        <translation>Open shutter</translation>
    </message>
    <message>
        <source>激光器关光</source>
        <translation>Laser off</translation>
    </message>
    <message>
        <source>关闭光闸</source>
        <translation>Close shutter</translation>
    </message>
    <message>
        <source>激光器已关闭！</source>
        <translation>The laser is off!</translation>
    </message>
    <message>
        <source>打开Q开关</source>
        <translation>Q-switch on</translation>
    </message>
    <message>
        <source>关闭Q开关</source>
        <translation>Q-switch off</translation>
    </message>
    <message>
        <source>打开PC</source>
        <translation>PC on</translation>
    </message>
    <message>
        <source>关闭PC</source>
        <translation>PC off</translation>
    </message>
    <message>
        <source>打开AOM</source>
        <translation>AOM on</translation>
    </message>
    <message>
        <source>关闭AOM</source>
        <translation>AOM off</translation>
    </message>
    <message>
        <source>激光器设置为外部触发</source>
        <translation>Laser set to external trigger</translation>
    </message>
    <message>
        <source>激光器设置为内部触发</source>
        <translation>Laser set to internal trigger</translation>
    </message>
    <message>
        <source>增加电流</source>
        <translation>Raise current</translation>
    </message>
    <message>
        <source>电流增加到:%.1f A ...</source>
        <translation>Current raised to: %.1f A ...</translation>
    </message>
    <message>
        <source>设置电流</source>
        <translation>Set current</translation>
    </message>
    <message>
        <source>关闭电流</source>
        <translation>Current off</translation>
    </message>
    <message>
        <source>电流从%.1lf降到0A</source>
        <translation>Current lowered from %.1lf to 0 A</translation>
    </message>
    <message>
        <source>和关闭电流?</source>
        <translation> and switch the current off?</translation>
    </message>
    <message>
        <source>点射时间超过最大值%1毫秒，将使用最大值！</source>
        <translation>The shot time exceeds the maximum of %1 ms: the maximum is used!</translation>
    </message>
    <message>
        <source>是否要一键设置?</source>
        <translation>Set up in one step?</translation>
    </message>
    <message>
        <source>是否要一键关闭?</source>
        <translation>Shut down in one step?</translation>
    </message>
    <message>
        <source>一键设置成功!</source>
        <translation>Set up!</translation>
    </message>
    <message>
        <source>一键关闭成功!</source>
        <translation>Shut down!</translation>
    </message>
    <message>
        <source>开急停</source>
        <translation>Emergency stop on</translation>
    </message>
    <message>
        <source>关急停</source>
        <translation>Emergency stop off</translation>
    </message>
    <message>
        <source>开主振荡器</source>
        <translation>Master oscillator on</translation>
    </message>
    <message>
        <source>关主振荡器</source>
        <translation>Master oscillator off</translation>
    </message>
    <message>
        <source>关激光</source>
        <translation>Laser off</translation>
    </message>
    <message>
        <source>开激光</source>
        <translation>Laser on</translation>
    </message>
    <message>
        <source>光纤激光初始化</source>
        <translation>Fiber laser initialised</translation>
    </message>
</context>
<context>
    <name>Laser_QCW150</name>
    <message>
        <source>QCW150 连接失败 </source>
        <translation>QCW150 connection failed </translation>
    </message>
    <message>
        <source>QCW150 连接成功 </source>
        <translation>QCW150 connected </translation>
    </message>
    <message>
        <source>打开光闸失败 </source>
        <translation>Opening the shutter failed </translation>
    </message>
    <message>
        <source>设置功率或频率失败 </source>
        <translation>Setting the power or frequency failed </translation>
    </message>
</context>
<context>
    <name>LayerParameter</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>导入工艺参数</source>
        <translation>Import process parameters</translation>
    </message>
    <message>
        <source>导出工艺参数</source>
        <translation>Export process parameters</translation>
    </message>
    <message>
        <source>点是删除，点否取消</source>
        <translation>&quot;Yes&quot; deletes, &quot;No&quot; cancels</translation>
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
        <source>参数保存失败！</source>
        <translation>Parameters could not be saved!</translation>
    </message>
</context>
<context>
    <name>LayerSettingDialog</name>
    <message>
        <source>工艺参数</source>
        <translation>Process parameters</translation>
    </message>
    <message>
        <source>手动块排序模式下不能生成数据，请先结束排序！</source>
        <translation>No data can be generated while blocks are ordered by hand; end the ordering first!</translation>
    </message>
    <message>
        <source>生成数据</source>
        <translation>Generating data</translation>
    </message>
    <message>
        <source>撤销数据</source>
        <translation>Undo data</translation>
    </message>
</context>
<context>
    <name>MainBottom</name>
    <message>
        <source>yyyy年M月d日 hh:mm:ss.zzz</source>
        <translation>yyyy-MM-dd hh:mm:ss.zzz</translation>
    </message>
</context>
<context>
    <name>MccLog</name>
    <message>
        <source>获取lastcnc失败,请检查上传路径是否正确！</source>
        <translation>Getting lastcnc failed; check the upload path!</translation>
    </message>
    <message>
        <source>获取dbgLog失败,请检查上传路径是否正确！</source>
        <translation>Getting dbgLog failed; check the upload path!</translation>
    </message>
    <message>
        <source>获取lastcmd失败,请检查上传路径是否正确！</source>
        <translation>Getting lastcmd failed; check the upload path!</translation>
    </message>
    <message>
        <source>获取upload失败</source>
        <translation>Getting upload failed</translation>
    </message>
    <message>
        <source>点击&apos;是&apos;软重启控制板卡,点击&apos;否&apos;则退出</source>
        <translation>&apos;Yes&apos; restarts the card, &apos;No&apos; leaves</translation>
    </message>
    <message>
        <source>点击&apos;是&apos;清除调试日志,点击&apos;否&apos;则退出</source>
        <translation>&apos;Yes&apos; clears the debug log, &apos;No&apos; leaves</translation>
    </message>
    <message>
        <source>请选择存放日志文件夹</source>
        <translation>Choose the folder for the log files</translation>
    </message>
</context>
<context>
    <name>MotorSettingParameter</name>
    <message>
        <source>参数保存失败！</source>
        <translation>Parameters could not be saved!</translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Saved successfully</translation>
    </message>
    <message>
        <source>MCC连接已断开!电机初始化参数写入失败！</source>
        <translation>The card link is down! The motor parameters were not written!</translation>
    </message>
</context>
<context>
    <name>PlatformSettingParameter</name>
    <message>
        <source>参数保存失败！</source>
        <translation>Parameters could not be saved!</translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Saved successfully</translation>
    </message>
    <message>
        <source>修改加工范围</source>
        <translation>Processing range changed</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>参数保存失败：</source>
        <translation>Saving the parameters failed: </translation>
    </message>
    <message>
        <source>硬件配置参数保存成功</source>
        <translation>Hardware configuration saved</translation>
    </message>
    <message>
        <source>设备参数保存成功</source>
        <translation>Device parameters saved</translation>
    </message>
    <message>
        <source>用户配置参数保存成功</source>
        <translation>User configuration saved</translation>
    </message>
    <message>
        <source>全局参数保存成功</source>
        <translation>Global parameters saved</translation>
    </message>
    <message>
        <source>卷料参数保存成功</source>
        <translation>Coil parameters saved</translation>
    </message>
    <message>
        <source>双平台参数保存成功</source>
        <translation>Two-platform parameters saved</translation>
    </message>
    <message>
        <source>飞行参数保存成功</source>
        <translation>Flying parameters saved</translation>
    </message>
    <message>
        <source>层参数文件名无效：</source>
        <translation>Invalid layer parameter file name: </translation>
    </message>
    <message>
        <source>层参数保存成功</source>
        <translation>Layer parameters saved</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>图层%d重复切割次数(%.d)不能小于1！</source>
        <translation>Layer %d: the repeat count (%.d) cannot be below 1!</translation>
    </message>
    <message>
        <source>图层%d轮流切割次数(%.d)不能小于1！</source>
        <translation>Layer %d: the turn count (%.d) cannot be below 1!</translation>
    </message>
    <message>
        <source>图层%d最低频率(%.3f)不能小于0！</source>
        <translation>Layer %d: the lowest frequency (%.3f) cannot be below 0!</translation>
    </message>
    <message>
        <source>图层%d平台最大速度(%.3f)不能小于0！</source>
        <translation>Layer %d: the platform&apos;s top speed (%.3f) cannot be below 0!</translation>
    </message>
    <message>
        <source>图层%d飞行加工速度(%.3f)不能小于0！</source>
        <translation>Layer %d: the flying speed (%.3f) cannot be below 0!</translation>
    </message>
    <message>
        <source>无限视野2模式图层%d飞行加工速度(%.3f)不能小于平台最大速度(%.3f)！</source>
        <translation>Infinite field 2 mode, layer %d: the flying speed (%.3f) cannot be below the platform&apos;s top speed (%.3f)!</translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Saved successfully</translation>
    </message>
    <message>
        <source>填充间距无效，跳过填充</source>
        <translation>Invalid hatch distance: no hatch</translation>
    </message>
    <message>
        <source>正在转换DWG文件，请稍等 </source>
        <translation>Converting the DWG file, please wait </translation>
    </message>
    <message>
        <source>已忽略：</source>
        <translation>Ignored: </translation>
    </message>
    <message>
        <source>打开文件%s成功</source>
        <translation>Opened %s</translation>
    </message>
    <message>
        <source>打开文件%s失败</source>
        <translation>Opening %s failed</translation>
    </message>
    <message>
        <source>保存文件%s成功</source>
        <translation>Saved %s</translation>
    </message>
    <message>
        <source>保存文件%s失败</source>
        <translation>Saving %s failed</translation>
    </message>
</context>
<context>
    <name>ScannerLifecycle</name>
    <message>
        <source>振镜参数%1的值%2超出范围，按%3下发</source>
        <translation>Galvo parameter %1: value %2 out of range, %3 sent</translation>
    </message>
</context>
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
        <source>   回    零</source>
        <translation>Home</translation>
    </message>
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
    <name>ProcessProgressDialog</name>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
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
        <source>   自动定位</source>
        <translation>Auto locate</translation>
    </message>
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
    <message>
        <source>识别失败！</source>
        <translation>Recognition failed!</translation>
    </message>
    <message>
        <source>重置Mark点识别结果</source>
        <translation>Mark recognition results reset</translation>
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
    <message>
        <source>开光闸</source>
        <translation>Open shutter</translation>
    </message>
    <message>
        <source>关光闸</source>
        <translation>Close shutter</translation>
    </message>
    <message>
        <source>开红光</source>
        <translation>Red light on</translation>
    </message>
    <message>
        <source>关红光</source>
        <translation>Red light off</translation>
    </message>
    <message>
        <source>默认的PLC过程文件不存在，请找官方修复</source>
        <translation>The default PLC process file does not exist; please contact the manufacturer for a repair</translation>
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
        <source>创建模型</source>
        <translation>Create model</translation>
    </message>
    <message>
        <source>正在打开文件，请稍等 </source>
        <translation>Opening the file, please wait </translation>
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
        <source>2D校正</source>
        <translation>2D calibration</translation>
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
        <source>PLC过程</source>
        <translation>PLC process</translation>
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
        <source>vks模式下不可再分块!</source>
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
        <source>vks模式下不支持手动排序!</source>
        <translation>Manual ordering is not supported in vks mode!</translation>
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
        <translation>Start</translation>
    </message>
    <message>
        <source>   暂    停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>   到定位点</source>
        <translation>To mark</translation>
    </message>
    <message>
        <source>   停    止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>   继    续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>   移到零点</source>
        <translation>To zero</translation>
    </message>
    <message>
        <source>   下    料</source>
        <translation>Unload</translation>
    </message>
    <message>
        <source>   设置零点</source>
        <translation>Set zero</translation>
    </message>
    <message>
        <source>  相    机</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>   数量清零</source>
        <translation>Reset count</translation>
    </message>
    <message>
        <source>加工数量:   </source>
        <translation>Count:   </translation>
    </message>
    <message>
        <source>本块结束后暂停</source>
        <translation>Pausing after this block</translation>
    </message>
    <message>
        <source>切割时不自动定位</source>
        <translation>No locating on repeat</translation>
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
    <name>ThicknessFocusRow</name>
    <message>
        <source>测厚度</source>
        <translation>Measure</translation>
    </message>
    <message>
        <source>到焦点</source>
        <translation>To focus</translation>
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
    <name>DualPlatAutoProcess</name>
    <message>
        <source>参数保存失败！</source>
        <translation>Failed to save the parameters!</translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>平台1切割完成</source>
        <translation>Platform 1 cut finished</translation>
    </message>
    <message>
        <source>平台2切割完成</source>
        <translation>Platform 2 cut finished</translation>
    </message>
    <message>
        <source>平台1切割已停止</source>
        <translation>Platform 1 cut stopped</translation>
    </message>
    <message>
        <source>平台2切割已停止</source>
        <translation>Platform 2 cut stopped</translation>
    </message>
    <message>
        <source>平台1切割失败</source>
        <translation>Platform 1 cut failed</translation>
    </message>
    <message>
        <source>平台2切割失败</source>
        <translation>Platform 2 cut failed</translation>
    </message>
</context>
<context>
    <name>DualPlatformParaDialog</name>
    <message>
        <source>双平台参数</source>
        <translation>Dual platform parameters</translation>
    </message>
    <message>
        <source>平台1</source>
        <translation>Platform 1</translation>
    </message>
    <message>
        <source>平台2</source>
        <translation>Platform 2</translation>
    </message>
    <message>
        <source>上料位置</source>
        <translation>Load position</translation>
    </message>
    <message>
        <source>下料位置</source>
        <translation>Unload position</translation>
    </message>
    <message>
        <source>定位点位置</source>
        <translation>Locate point</translation>
    </message>
    <message>
        <source>当前位置</source>
        <translation>Current position</translation>
    </message>
    <message>
        <source>移到上料位</source>
        <translation>Move to load</translation>
    </message>
    <message>
        <source>移到下料位</source>
        <translation>Move to unload</translation>
    </message>
    <message>
        <source>移到定位点</source>
        <translation>Move to locate point</translation>
    </message>
    <message>
        <source>距离(mm)</source>
        <translation>Distance (mm)</translation>
    </message>
    <message>
        <source>数量</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>使用双文件</source>
        <translation>Use two files</translation>
    </message>
    <message>
        <source>测试模式</source>
        <translation>Test mode</translation>
    </message>
    <message>
        <source>使用PLC</source>
        <translation>Use PLC</translation>
    </message>
    <message>
        <source>加工总数1:</source>
        <translation>Total cut 1:</translation>
    </message>
    <message>
        <source>加工总数2:</source>
        <translation>Total cut 2:</translation>
    </message>
    <message>
        <source>加工时间:</source>
        <translation>Process time:</translation>
    </message>
    <message>
        <source>数量清零</source>
        <translation>Reset counts</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>文件1...</source>
        <translation>File 1...</translation>
    </message>
    <message>
        <source>文件2...</source>
        <translation>File 2...</translation>
    </message>
</context>
<context>
    <name>DualPlatStartBlockDialog</name>
    <message>
        <source>选择起始阵列</source>
        <translation>Select start blocks</translation>
    </message>
    <message>
        <source>平台1阵列起始切割块:</source>
        <translation>Platform 1 start block:</translation>
    </message>
    <message>
        <source>平台2阵列起始切割块:</source>
        <translation>Platform 2 start block:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>KMarkAction</name>
    <message>
        <source>读取</source>
        <translation>Reading</translation>
    </message>
    <message>
        <source>优化</source>
        <translation>Optimising</translation>
    </message>
    <message>
        <source>设置零点</source>
        <translation>Setting the zero</translation>
    </message>
    <message>
        <source>整理</source>
        <translation>Cleaning up</translation>
    </message>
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
        <source>vks模式下不可再分块!</source>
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
        <source>vks模式下不可再分块!</source>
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
    <name>CraftLeadDialog</name>
    <message>
        <source>引线</source>
        <translation>Leads</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>圆弧</source>
        <translation>Arc</translation>
    </message>
    <message>
        <source>回刀</source>
        <translation>Re-cut</translation>
    </message>
    <message>
        <source>块模式下不可编辑！</source>
        <translation>Cannot edit in block mode!</translation>
    </message>
    <message>
        <source>类型:</source>
        <translation>Type:</translation>
    </message>
    <message>
        <source>角度:</source>
        <translation>Angle:</translation>
    </message>
    <message>
        <source>长度:</source>
        <translation>Length:</translation>
    </message>
    <message>
        <source>半径:</source>
        <translation>Radius:</translation>
    </message>
    <message>
        <source>不出光</source>
        <translation>Laser off</translation>
    </message>
    <message>
        <source>引入线</source>
        <translation>Lead-in</translation>
    </message>
    <message>
        <source>引出线</source>
        <translation>Lead-out</translation>
    </message>
    <message>
        <source>引线位置</source>
        <translation>Lead side</translation>
    </message>
    <message>
        <source>外切(引线在轮廓外)</source>
        <translation>Outer cut (leads outside)</translation>
    </message>
    <message>
        <source>内切(引线在轮廓内)</source>
        <translation>Inner cut (leads inside)</translation>
    </message>
    <message>
        <source>引线检查</source>
        <translation>Lead check</translation>
    </message>
    <message>
        <source>修复时可移动起点</source>
        <translation>Repair may move the start</translation>
    </message>
    <message>
        <source>修复时可缩短引线</source>
        <translation>Repair may shorten leads</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>检查</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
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
<context>
    <name>CutPreView</name>
    <message>
        <source>平台没有移动到预览位置，请检查板卡连接和目标位置！</source>
        <translation>The platform did not move to the preview position; check the card link and the target position!</translation>
    </message>
</context>
<context>
    <name>AdminDialog</name>
    <message>
        <source>用户登录</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>用户</source>
        <translation>User</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>修改密码</source>
        <translation>Change password</translation>
    </message>
    <message>
        <source>新密码</source>
        <translation>New password</translation>
    </message>
    <message>
        <source>确认新密码</source>
        <translation>Confirm new password</translation>
    </message>
    <message>
        <source>开软件前登录</source>
        <translation>Log in at start</translation>
    </message>
    <message>
        <source>登录</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>技术员</source>
        <translation>Technician</translation>
    </message>
    <message>
        <source>管理员</source>
        <translation>Administrator</translation>
    </message>
</context>
<context>
    <name>CMotionCtrl</name>
    <message>
        <source>停止回零</source>
        <translation>Stop homing</translation>
    </message>
    <message>
        <source>单轴回零</source>
        <translation>Home axis</translation>
    </message>
</context>
<context>
    <name>AxisReturnHomeDialog</name>
    <message>
        <source>停止回零</source>
        <translation>Stop homing</translation>
    </message>
    <message>
        <source>   回    零</source>
        <translation>Home</translation>
    </message>
</context>
<context>
    <name>PasswordWindow</name>
    <message>
        <source>输入密码:</source>
        <translation>Password:</translation>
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
    <name>EditTranslateDialog</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>块模式下不支持平移编辑！</source>
        <translation>Translating is not supported in block mode!</translation>
    </message>
</context>
<context>
    <name>EditShearDialog</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>块模式下不支持倾斜编辑！</source>
        <translation>Shearing is not supported in block mode!</translation>
    </message>
</context>
<context>
    <name>EditMirrorDialog</name>
    <message>
        <source>水平</source>
        <translation>Horizontal</translation>
    </message>
    <message>
        <source>垂直</source>
        <translation>Vertical</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>块模式下不支持镜像编辑！</source>
        <translation>Mirroring is not supported in block mode!</translation>
    </message>
</context>
<context>
    <name>EditRotationDialog</name>
    <message>
        <source>角度:</source>
        <translation>Angle:</translation>
    </message>
    <message>
        <source>顺时针</source>
        <translation>Clockwise</translation>
    </message>
    <message>
        <source>逆时针</source>
        <translation>Anticlockwise</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>块模式下不支持旋转编辑！</source>
        <translation>Rotating is not supported in block mode!</translation>
    </message>
</context>
<context>
    <name>EditScaleDialog</name>
    <message>
        <source>尺寸</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>倍数</source>
        <translation>Factor</translation>
    </message>
    <message>
        <source>等比</source>
        <translation>Proportional</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>块模式下不支持缩放编辑！</source>
        <translation>Scaling is not supported in block mode!</translation>
    </message>
</context>
<context>
    <name>EditDataDialog</name>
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
</context>
<context>
    <name>EditRefPointGrid</name>
    <message>
        <source>左上</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>上</source>
        <translation>Top</translation>
    </message>
    <message>
        <source>右上</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>左</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>中</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>右</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>左下</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>下</source>
        <translation>Bottom</translation>
    </message>
    <message>
        <source>右下</source>
        <translation>Bottom right</translation>
    </message>
</context>
<context>
    <name>EditRegularArray</name>
    <message>
        <source>行数:</source>
        <translation>Rows:</translation>
    </message>
    <message>
        <source>列数:</source>
        <translation>Columns:</translation>
    </message>
    <message>
        <source>行距:</source>
        <translation>Row pitch:</translation>
    </message>
    <message>
        <source>列距:</source>
        <translation>Column pitch:</translation>
    </message>
    <message>
        <source>间距</source>
        <translation>Pitch</translation>
    </message>
    <message>
        <source>偏移</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>向左</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>向右</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>向上</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>向下</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>块模式下不支持阵列编辑！</source>
        <translation>Arrays are not supported in block mode!</translation>
    </message>
</context>
<context>
    <name>MotionCtrlCmd</name>
    <message>
        <source>运动控制指令</source>
        <translation>Motion commands</translation>
    </message>
    <message>
        <source>指令:</source>
        <translation>Command:</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>反馈:</source>
        <translation>Reply:</translation>
    </message>
</context>
<context>
    <name>UserSettingDialog</name>
    <message>
        <source>用户设置</source>
        <translation>User settings</translation>
    </message>
    <message>
        <source>数据优化</source>
        <translation>Data optimisation</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>ArrayProcess</name>
    <message>
        <source>阵列加工</source>
        <translation>Array processing</translation>
    </message>
    <message>
        <source>请输入一个1~40之间的整数</source>
        <translation>Enter a whole number from 1 to 40</translation>
    </message>
    <message>
        <source>阵列块</source>
        <translation>Array cell</translation>
    </message>
    <message>
        <source>非阵列块</source>
        <translation>Not in the array</translation>
    </message>
    <message>
        <source>已阵列块</source>
        <translation>Processed cell</translation>
    </message>
    <message>
        <source>距离(mm)</source>
        <translation>Distance (mm)</translation>
    </message>
    <message>
        <source>数量:[1,40]</source>
        <translation>Count: [1,40]</translation>
    </message>
    <message>
        <source>应用参数</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>加工时间:</source>
        <translation>Time:</translation>
    </message>
</context>
<context>
    <name>StatusIODialog</name>
    <message>
        <source>IO状态</source>
        <translation>IO state</translation>
    </message>
    <message>
        <source>正限位</source>
        <translation>Positive limit</translation>
    </message>
    <message>
        <source>负限位</source>
        <translation>Negative limit</translation>
    </message>
    <message>
        <source>回零完成</source>
        <translation>Homed</translation>
    </message>
    <message>
        <source>使能</source>
        <translation>Enabled</translation>
    </message>
    <message>
        <source>报警</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <source>原点</source>
        <translation>Home switch</translation>
    </message>
    <message>
        <source>输入状态IO</source>
        <translation>Inputs</translation>
    </message>
    <message>
        <source>输出状态IO</source>
        <translation>Outputs</translation>
    </message>
    <message>
        <source>电机状态</source>
        <translation>Motor state</translation>
    </message>
    <message>
        <source>电机</source>
        <translation>Motor</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>OverallOffsetDialog</name>
    <message>
        <source>整体补偿</source>
        <translation>Overall offset</translation>
    </message>
    <message>
        <source>平台1</source>
        <translation>Platform 1</translation>
    </message>
    <message>
        <source>平台2</source>
        <translation>Platform 2</translation>
    </message>
    <message>
        <source>启用整体偏移</source>
        <translation>Overall offset on</translation>
    </message>
    <message>
        <source>启用整体偏移2</source>
        <translation>Overall offset 2 on</translation>
    </message>
    <message>
        <source>旋转角度1:</source>
        <translation>Rotation 1:</translation>
    </message>
    <message>
        <source>启用旋转补偿</source>
        <translation>Rotation on</translation>
    </message>
    <message>
        <source>旋转角度2:</source>
        <translation>Rotation 2:</translation>
    </message>
    <message>
        <source>启用旋转补偿2</source>
        <translation>Rotation 2 on</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>偏移补偿</source>
        <translation>Offset compensation</translation>
    </message>
</context>
<context>
    <name>ReduceExpandDialog</name>
    <message>
        <source>内缩与外扩</source>
        <translation>Shrink and expand</translation>
    </message>
    <message>
        <source>按方向</source>
        <translation>By direction</translation>
    </message>
    <message>
        <source>X方向</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Y方向</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>XY方向</source>
        <translation>XY</translation>
    </message>
    <message>
        <source>整体内缩外扩</source>
        <translation>Whole outline</translation>
    </message>
    <message>
        <source>距离:</source>
        <translation>Distance:</translation>
    </message>
    <message>
        <source>内缩</source>
        <translation>Shrink</translation>
    </message>
    <message>
        <source>外扩</source>
        <translation>Expand</translation>
    </message>
</context>
<context>
    <name>OffsetDialog</name>
    <message>
        <source>偏移补偿</source>
        <translation>Offset compensation</translation>
    </message>
    <message>
        <source>启用整体偏移</source>
        <translation>Overall offset on</translation>
    </message>
    <message>
        <source>启用整体偏移2</source>
        <translation>Overall offset 2 on</translation>
    </message>
    <message>
        <source>缩放大小</source>
        <translation>Scaling</translation>
    </message>
    <message>
        <source>启用缩放</source>
        <translation>Scaling on</translation>
    </message>
    <message>
        <source>启用缩放2</source>
        <translation>Scaling 2 on</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>MccLogDialog</name>
    <message>
        <source>调试日志</source>
        <translation>Debug log</translation>
    </message>
    <message>
        <source>开启全日志</source>
        <translation>Full log</translation>
    </message>
    <message>
        <source>开启精简日志</source>
        <translation>Short log</translation>
    </message>
    <message>
        <source>不开启日志</source>
        <translation>No log</translation>
    </message>
    <message>
        <source>调试日志功能说明</source>
        <translation>About the debug log</translation>
    </message>
    <message>
        <source>调试日志仅用于故障诊断。修改日志模式后须软重启板卡，然后重新打开软件并将各轴回零。</source>
        <translation>The debug log is for fault finding only. After changing its mode, soft-restart the card, then start the software again and home every axis.</translation>
    </message>
    <message>
        <source>软重启板卡</source>
        <translation>Soft-restart card</translation>
    </message>
    <message>
        <source>清除调试日志</source>
        <translation>Clear debug log</translation>
    </message>
    <message>
        <source>上传调试日志</source>
        <translation>Upload debug log</translation>
    </message>
</context>
<context>
    <name>CutOrderComboBox</name>
    <message>
        <source>左下到右</source>
        <translation>Bottom left, rightwards</translation>
    </message>
    <message>
        <source>左下到上</source>
        <translation>Bottom left, upwards</translation>
    </message>
    <message>
        <source>左上到下</source>
        <translation>Top left, downwards</translation>
    </message>
    <message>
        <source>左上到右</source>
        <translation>Top left, rightwards</translation>
    </message>
    <message>
        <source>右下到左</source>
        <translation>Bottom right, leftwards</translation>
    </message>
    <message>
        <source>右下到上</source>
        <translation>Bottom right, upwards</translation>
    </message>
    <message>
        <source>右上到下</source>
        <translation>Top right, downwards</translation>
    </message>
    <message>
        <source>右上到左</source>
        <translation>Top right, leftwards</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
</context>
<context>
    <name>MotionCtrlDialog</name>
    <message>
        <source>轴运动调试</source>
        <translation>Axis motion test</translation>
    </message>
    <message>
        <source>电机:</source>
        <translation>Motor:</translation>
    </message>
    <message>
        <source>JOG反向</source>
        <translation>Reverse jog</translation>
    </message>
    <message>
        <source>连续移动</source>
        <translation>Continuous move</translation>
    </message>
    <message>
        <source>移动步长:</source>
        <translation>Step:</translation>
    </message>
    <message>
        <source>电机速度:</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <source>应用参数</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>电机细分:</source>
        <translation>Counts per unit:</translation>
    </message>
    <message>
        <source>编码器位置:</source>
        <translation>Encoder position:</translation>
    </message>
    <message>
        <source>负向移动</source>
        <translation>Move negative</translation>
    </message>
    <message>
        <source>正向移动</source>
        <translation>Move positive</translation>
    </message>
    <message>
        <source>激活当前电机</source>
        <translation>Enable this motor</translation>
    </message>
    <message>
        <source>关闭当前电机</source>
        <translation>Disable this motor</translation>
    </message>
    <message>
        <source>激活所有电机</source>
        <translation>Enable all motors</translation>
    </message>
    <message>
        <source>关闭所有电机</source>
        <translation>Disable all motors</translation>
    </message>
    <message>
        <source>坐标清零</source>
        <translation>Zero position</translation>
    </message>
    <message>
        <source>单轴回零</source>
        <translation>Home axis</translation>
    </message>
</context>
<context>
    <name>MotorParameter</name>
    <message>
        <source>坐标轴细分</source>
        <translation>Counts per unit</translation>
    </message>
    <message>
        <source>运行速度</source>
        <translation>Run speed</translation>
    </message>
    <message>
        <source>手动速度</source>
        <translation>Manual speed</translation>
    </message>
    <message>
        <source>回零速度</source>
        <translation>Homing speed</translation>
    </message>
    <message>
        <source>找限位速度</source>
        <translation>Limit search speed</translation>
    </message>
    <message>
        <source>正软限位</source>
        <translation>Positive soft limit</translation>
    </message>
    <message>
        <source>负软限位</source>
        <translation>Negative soft limit</translation>
    </message>
    <message>
        <source>点动反向</source>
        <translation>Reverse jog</translation>
    </message>
    <message>
        <source>启用正软限位</source>
        <translation>Positive soft limit on</translation>
    </message>
    <message>
        <source>启用负软限位</source>
        <translation>Negative soft limit on</translation>
    </message>
    <message>
        <source>轴</source>
        <translation>Axis</translation>
    </message>
    <message>
        <source>获取</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>DataOptimize</name>
    <message>
        <source>开机完成提示回零</source>
        <translation>Ask for homing after start</translation>
    </message>
    <message>
        <source>自动分块模式</source>
        <translation>Automatic block mode</translation>
    </message>
    <message>
        <source>加工前检查回零是否完成</source>
        <translation>Check homing first</translation>
    </message>
    <message>
        <source>数据去除重线</source>
        <translation>Remove duplicate lines</translation>
    </message>
    <message>
        <source>数据合并</source>
        <translation>Join data</translation>
    </message>
    <message>
        <source>数据检查</source>
        <translation>Check data</translation>
    </message>
    <message>
        <source>优化顶点数</source>
        <translation>Reduce vertices</translation>
    </message>
    <message>
        <source>自动样条转多段</source>
        <translation>Splines to polylines</translation>
    </message>
    <message>
        <source>忽略图层差异</source>
        <translation>Ignore layer differences</translation>
    </message>
    <message>
        <source>启用自动化</source>
        <translation>Automation</translation>
    </message>
    <message>
        <source>优化顶点公差:</source>
        <translation>Vertex tolerance:</translation>
    </message>
    <message>
        <source>样条转换精度:</source>
        <translation>Spline precision:</translation>
    </message>
    <message>
        <source>数据合并公差:</source>
        <translation>Join tolerance:</translation>
    </message>
    <message>
        <source>平台到位公差:</source>
        <translation>In-place tolerance:</translation>
    </message>
    <message>
        <source>数据零点:</source>
        <translation>Data zero:</translation>
    </message>
    <message>
        <source>中间</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>左上角</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>右上角</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>左下角</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>右下角</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>是否启用层关联</source>
        <translation>Link layers</translation>
    </message>
</context>
<context>
    <name>GalvoParameter</name>
    <message>
        <source>最小跳转延时(us)</source>
        <translation>Min jump delay (us)</translation>
    </message>
    <message>
        <source>开光延时(us)</source>
        <translation>Laser on delay (us)</translation>
    </message>
    <message>
        <source>跳转长度限制(mm)</source>
        <translation>Jump length limit (mm)</translation>
    </message>
    <message>
        <source>关光延时(us)</source>
        <translation>Laser off delay (us)</translation>
    </message>
    <message>
        <source>跳转速度(mm/s)</source>
        <translation>Jump speed (mm/s)</translation>
    </message>
    <message>
        <source>拐角延时(us)</source>
        <translation>Corner delay (us)</translation>
    </message>
    <message>
        <source>标刻速度(mm/s)</source>
        <translation>Mark speed (mm/s)</translation>
    </message>
    <message>
        <source>跳转延时(us)</source>
        <translation>Jump delay (us)</translation>
    </message>
    <message>
        <source>标刻延时(us)</source>
        <translation>Mark delay (us)</translation>
    </message>
    <message>
        <source>最大分块宽度(mm)</source>
        <translation>Max block width (mm)</translation>
    </message>
    <message>
        <source>最大分块高度(mm)</source>
        <translation>Max block height (mm)</translation>
    </message>
    <message>
        <source>最小分块宽度(mm)</source>
        <translation>Min block width (mm)</translation>
    </message>
    <message>
        <source>最小分块高度(mm)</source>
        <translation>Min block height (mm)</translation>
    </message>
    <message>
        <source>X负向</source>
        <translation>X negative</translation>
    </message>
    <message>
        <source>X正向</source>
        <translation>X positive</translation>
    </message>
    <message>
        <source>Y负向</source>
        <translation>Y negative</translation>
    </message>
    <message>
        <source>Y正向</source>
        <translation>Y positive</translation>
    </message>
    <message>
        <source>比例校正(0.5~1.5)</source>
        <translation>Scale (0.5~1.5)</translation>
    </message>
    <message>
        <source>校正系数(bit/mm)</source>
        <translation>Calibration (bit/mm)</translation>
    </message>
    <message>
        <source>场镜焦距(mm)</source>
        <translation>Lens focal length (mm)</translation>
    </message>
    <message>
        <source>理论长度(mm)</source>
        <translation>Nominal length (mm)</translation>
    </message>
    <message>
        <source>实际长度(mm)</source>
        <translation>Measured length (mm)</translation>
    </message>
    <message>
        <source>计算</source>
        <translation>Calculate</translation>
    </message>
    <message>
        <source>畸变校正(-5.0~5.0)</source>
        <translation>Distortion (-5.0~5.0)</translation>
    </message>
    <message>
        <source>梯度校正(-0.1~0.1)</source>
        <translation>Gradient (-0.1~0.1)</translation>
    </message>
    <message>
        <source>交换X/Y轴</source>
        <translation>Swap X/Y</translation>
    </message>
    <message>
        <source>X轴反向</source>
        <translation>Reverse X</translation>
    </message>
    <message>
        <source>Y轴反向</source>
        <translation>Reverse Y</translation>
    </message>
    <message>
        <source>测试方向</source>
        <translation>Test direction</translation>
    </message>
    <message>
        <source>验证方向</source>
        <translation>Verify direction</translation>
    </message>
    <message>
        <source>重置校正参数</source>
        <translation>Reset calibration</translation>
    </message>
    <message>
        <source>导入校正文件</source>
        <translation>Import calibration file</translation>
    </message>
    <message>
        <source>中心偏移X(mm)</source>
        <translation>Centre offset X (mm)</translation>
    </message>
    <message>
        <source>中心偏移Y(mm)</source>
        <translation>Centre offset Y (mm)</translation>
    </message>
    <message>
        <source>轴旋转(度)</source>
        <translation>Axis rotation (deg)</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>默认测试参数设置</source>
        <translation>Default test parameters</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>分块限制设置</source>
        <translation>Block limits</translation>
    </message>
    <message>
        <source>高级方向校正</source>
        <translation>Advanced direction correction</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>GlobalParameter</name>
    <message>
        <source>启用急停</source>
        <translation>Emergency stop</translation>
    </message>
    <message>
        <source>全部加工</source>
        <translation>Process all</translation>
    </message>
    <message>
        <source>加工吹气</source>
        <translation>Air blowing</translation>
    </message>
    <message>
        <source>同步定位切割</source>
        <translation>Locate while cutting</translation>
    </message>
    <message>
        <source>加工完成自动出料</source>
        <translation>Unload when done</translation>
    </message>
    <message>
        <source>不使用Z轴</source>
        <translation>No Z axis</translation>
    </message>
    <message>
        <source>启用安全光栅</source>
        <translation>Light curtain</translation>
    </message>
    <message>
        <source>同步定位失败暂停</source>
        <translation>Pause on failed locating</translation>
    </message>
    <message>
        <source>真空吸附到位检测</source>
        <translation>Check vacuum</translation>
    </message>
    <message>
        <source>启用安全门</source>
        <translation>Safety door</translation>
    </message>
    <message>
        <source>单点定位</source>
        <translation>Single-mark locating</translation>
    </message>
    <message>
        <source>加工完成蜂鸣</source>
        <translation>Beep when done</translation>
    </message>
    <message>
        <source>启用真空吸附</source>
        <translation>Vacuum hold-down</translation>
    </message>
    <message>
        <source>加工完成提示</source>
        <translation>Message when done</translation>
    </message>
    <message>
        <source>加工时间包含定位时间</source>
        <translation>Time includes locating</translation>
    </message>
    <message>
        <source>检测驱动器报警</source>
        <translation>Watch drive alarms</translation>
    </message>
    <message>
        <source>重复加工不自动定位</source>
        <translation>No locating on repeat</translation>
    </message>
    <message>
        <source>检测旋转角度</source>
        <translation>Check rotation</translation>
    </message>
    <message>
        <source>识别失败出料</source>
        <translation>Unload on failed recognition</translation>
    </message>
    <message>
        <source>重复加工使用主识别方式</source>
        <translation>Main recognition on repeat</translation>
    </message>
    <message>
        <source>计算前检查Mark点个数</source>
        <translation>Check mark count first</translation>
    </message>
    <message>
        <source>加工前检查Mark点定位</source>
        <translation>Check locating before processing</translation>
    </message>
    <message>
        <source>定位点绑定模板</source>
        <translation>Marks bound to templates</translation>
    </message>
    <message>
        <source>开软件前登录</source>
        <translation>Log in at start</translation>
    </message>
    <message>
        <source>独立图层参数</source>
        <translation>Own layer parameters</translation>
    </message>
    <message>
        <source>修改封闭图形起点</source>
        <translation>Move start of closed outlines</translation>
    </message>
    <message>
        <source>最大旋转角度(°)</source>
        <translation>Max rotation (°)</translation>
    </message>
    <message>
        <source>最大涨缩比(%)</source>
        <translation>Max expansion (%)</translation>
    </message>
    <message>
        <source>单点定位最大偏移(mm)</source>
        <translation>Max single-mark offset (mm)</translation>
    </message>
    <message>
        <source>X最大偏移(mm)</source>
        <translation>Max X offset (mm)</translation>
    </message>
    <message>
        <source>Y最大偏移(mm)</source>
        <translation>Max Y offset (mm)</translation>
    </message>
    <message>
        <source>起点角度(°)</source>
        <translation>Start angle (°)</translation>
    </message>
    <message>
        <source>低通频率(Hz)</source>
        <translation>Low-pass (Hz)</translation>
    </message>
    <message>
        <source>圆弧精度(µm)</source>
        <translation>Arc precision (µm)</translation>
    </message>
    <message>
        <source>激光延时(µs)</source>
        <translation>Laser lag (µs)</translation>
    </message>
    <message>
        <source>混合加工模式下不支持同步定位切割</source>
        <translation>Locating while cutting is not supported in mixed processing</translation>
    </message>
    <message>
        <source>全局开关</source>
        <translation>Global switches</translation>
    </message>
    <message>
        <source>混合加工</source>
        <translation>Mixed processing</translation>
    </message>
    <message>
        <source>分块按层加工模式</source>
        <translation>Blocks by layer</translation>
    </message>
    <message>
        <source>定位与加工参数</source>
        <translation>Locating and processing</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>HardwareConfigDialog</name>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>有Z轴</source>
        <translation>Z axis</translation>
    </message>
    <message>
        <source>有Z2轴</source>
        <translation>Z2 axis</translation>
    </message>
    <message>
        <source>飞行功能</source>
        <translation>Flying</translation>
    </message>
    <message>
        <source>双平台有独立相机轴</source>
        <translation>Camera axis per platform</translation>
    </message>
    <message>
        <source>二维码功能</source>
        <translation>2D codes</translation>
    </message>
    <message>
        <source>扫码枪功能</source>
        <translation>Barcode scanner</translation>
    </message>
    <message>
        <source>双相机高低倍镜识别</source>
        <translation>Two-magnification cameras</translation>
    </message>
    <message>
        <source>双激光器</source>
        <translation>Two lasers</translation>
    </message>
    <message>
        <source>双平台独立有料检测</source>
        <translation>Material sensing per platform</translation>
    </message>
    <message>
        <source>右进左出</source>
        <translation>In right, out left</translation>
    </message>
    <message>
        <source>混合加工</source>
        <translation>Mixed processing</translation>
    </message>
    <message>
        <source>启用拉料</source>
        <translation>Material pull</translation>
    </message>
    <message>
        <source>卷对卷PLC拉料</source>
        <translation>Roll-to-roll PLC pull</translation>
    </message>
    <message>
        <source>裁刀到位检测</source>
        <translation>Check cutter blade</translation>
    </message>
    <message>
        <source>双头切割</source>
        <translation>Two cut heads</translation>
    </message>
    <message>
        <source>功率测量类型</source>
        <translation>Power meter</translation>
    </message>
    <message>
        <source>板卡自有方式</source>
        <translation>Card</translation>
    </message>
    <message>
        <source>彩煌串口</source>
        <translation>Caihuang serial</translation>
    </message>
    <message>
        <source>相机光源</source>
        <translation>Camera light</translation>
    </message>
    <message>
        <source>板卡控制</source>
        <translation>Card</translation>
    </message>
    <message>
        <source>串口控制</source>
        <translation>Serial</translation>
    </message>
    <message>
        <source>长板加工类型</source>
        <translation>Long board mode</translation>
    </message>
    <message>
        <source>软件生成定位点</source>
        <translation>Marks made by the software</translation>
    </message>
    <message>
        <source>图纸自带定位点</source>
        <translation>Marks from the drawing</translation>
    </message>
    <message>
        <source>振镜协议</source>
        <translation>Galvo protocol</translation>
    </message>
    <message>
        <source>模拟量通道</source>
        <translation>Analog channel</translation>
    </message>
    <message>
        <source>模拟量最大值</source>
        <translation>Analog maximum</translation>
    </message>
    <message>
        <source>回零超时退出等待时间</source>
        <translation>Homing time-out</translation>
    </message>
    <message>
        <source>定制标题</source>
        <translation>Custom title</translation>
    </message>
    <message>
        <source>无人操作软件权限降级</source>
        <translation>Lower rights when idle</translation>
    </message>
    <message>
        <source>硬件配置</source>
        <translation>Hardware</translation>
    </message>
    <message>
        <source>通用输入</source>
        <translation>Inputs</translation>
    </message>
    <message>
        <source>通用输出</source>
        <translation>Outputs</translation>
    </message>
    <message>
        <source>扩展输入</source>
        <translation>Extension inputs</translation>
    </message>
    <message>
        <source>扩展输出</source>
        <translation>Extension outputs</translation>
    </message>
    <message>
        <source>机器类型</source>
        <translation>Machine type</translation>
    </message>
    <message>
        <source>机器类型1</source>
        <translation>Machine type 1</translation>
    </message>
    <message>
        <source>机器类型2</source>
        <translation>Machine type 2</translation>
    </message>
    <message>
        <source>机器类型3</source>
        <translation>Machine type 3</translation>
    </message>
    <message>
        <source>机器类型4</source>
        <translation>Machine type 4</translation>
    </message>
    <message>
        <source>机器类型5</source>
        <translation>Machine type 5</translation>
    </message>
    <message>
        <source>机器类型6</source>
        <translation>Machine type 6</translation>
    </message>
    <message>
        <source>机器类型1: 标准单平台X,Y,Z;</source>
        <translation>Machine type 1: one platform X, Y, Z;</translation>
    </message>
    <message>
        <source>机器类型2: 双平台X,Y,Z,W-&gt;Y2;</source>
        <translation>Machine type 2: two platforms X, Y, Z, W-&gt;Y2;</translation>
    </message>
    <message>
        <source>机器类型3: 单平台双振镜,Z,W拉料,X2,Y2-&gt;Z1,Z2;</source>
        <translation>Machine type 3: one platform, two galvos, Z, W pull, X2, Y2-&gt;Z1, Z2;</translation>
    </message>
    <message>
        <source>机器类型4: W拉料,单平台单振镜加切割头;</source>
        <translation>Machine type 4: W pull, one platform, one galvo and a cut head;</translation>
    </message>
    <message>
        <source>机器类型5: 双振镜四平台切割;</source>
        <translation>Machine type 5: two galvos, four platforms;</translation>
    </message>
    <message>
        <source>机器类型6: W拉料,单平台混合加工;</source>
        <translation>Machine type 6: W pull, one platform, mixed processing;</translation>
    </message>
    <message>
        <source>修改振镜协议后需要断电重启板卡和重新打开软件！</source>
        <translation>After changing the galvo protocol, power the card off and on and start the software again!</translation>
    </message>
    <message>
        <source>高电平</source>
        <translation>High</translation>
    </message>
    <message>
        <source>低电平</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>LaserParameter</name>
    <message>
        <source>点射</source>
        <translation>Fire</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>中止</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>串口号</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>串口号2</source>
        <translation>Serial port 2</translation>
    </message>
    <message>
        <source>接口模式</source>
        <translation>Interface</translation>
    </message>
    <message>
        <source>电流模式</source>
        <translation>Current mode</translation>
    </message>
    <message>
        <source>频率(KHz)</source>
        <translation>Frequency (kHz)</translation>
    </message>
    <message>
        <source>功率(%)</source>
        <translation>Power (%)</translation>
    </message>
    <message>
        <source>功率反转</source>
        <translation>Invert power</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>点射时间(ms)</source>
        <translation>Fire time (ms)</translation>
    </message>
    <message>
        <source>启用</source>
        <translation>On</translation>
    </message>
    <message>
        <source>开激光</source>
        <translation>Laser on</translation>
    </message>
    <message>
        <source>关激光</source>
        <translation>Laser off</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>电流(A)</source>
        <translation>Current (A)</translation>
    </message>
    <message>
        <source>二极管温度(℃)</source>
        <translation>Diode temperature (℃)</translation>
    </message>
    <message>
        <source>打开光闸</source>
        <translation>Open shutter</translation>
    </message>
    <message>
        <source>关闭光闸</source>
        <translation>Close shutter</translation>
    </message>
    <message>
        <source>打开Q开关</source>
        <translation>Q-switch on</translation>
    </message>
    <message>
        <source>关闭Q开关</source>
        <translation>Q-switch off</translation>
    </message>
    <message>
        <source>增加电流</source>
        <translation>Raise current</translation>
    </message>
    <message>
        <source>关闭电流</source>
        <translation>Current off</translation>
    </message>
    <message>
        <source>外部触发</source>
        <translation>External trigger</translation>
    </message>
    <message>
        <source>内部触发</source>
        <translation>Internal trigger</translation>
    </message>
    <message>
        <source>一键设置</source>
        <translation>Set all</translation>
    </message>
    <message>
        <source>一键关闭</source>
        <translation>Close all</translation>
    </message>
    <message>
        <source>应用参数</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Amp1电流(A)</source>
        <translation>Amp1 current (A)</translation>
    </message>
    <message>
        <source>Amp2电流(A)</source>
        <translation>Amp2 current (A)</translation>
    </message>
    <message>
        <source>打开PC</source>
        <translation>PC on</translation>
    </message>
    <message>
        <source>关闭PC</source>
        <translation>PC off</translation>
    </message>
    <message>
        <source>开AOM</source>
        <translation>AOM on</translation>
    </message>
    <message>
        <source>关AOM</source>
        <translation>AOM off</translation>
    </message>
    <message>
        <source>Q脉宽(ns)</source>
        <translation>Q pulse width (ns)</translation>
    </message>
    <message>
        <source>占空比(%)</source>
        <translation>Duty cycle (%)</translation>
    </message>
    <message>
        <source>初始化</source>
        <translation>Initialise</translation>
    </message>
    <message>
        <source>开红光</source>
        <translation>Red light on</translation>
    </message>
    <message>
        <source>关红光</source>
        <translation>Red light off</translation>
    </message>
    <message>
        <source>脉宽(ns)</source>
        <translation>Pulse width (ns)</translation>
    </message>
    <message>
        <source>控制功率</source>
        <translation>Power</translation>
    </message>
    <message>
        <source>控制脉宽</source>
        <translation>Pulse width</translation>
    </message>
    <message>
        <source>控制频率</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>控制开关</source>
        <translation>Switching</translation>
    </message>
    <message>
        <source>激光器类型</source>
        <translation>Laser type</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>输入密码:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>LaserTypeComboBox</name>
    <message>
        <source>01-CO2激光器</source>
        <translation>01-CO2 laser</translation>
    </message>
    <message>
        <source>02-无需串口控制激光器</source>
        <translation>02-Laser without serial control</translation>
    </message>
    <message>
        <source>03-光波纳秒激光器</source>
        <translation>03-Guangbo nanosecond laser</translation>
    </message>
    <message>
        <source>04-SP激光器</source>
        <translation>04-SP laser</translation>
    </message>
    <message>
        <source>05-英谷Pluse355激光器</source>
        <translation>05-Inngu Pluse355 laser</translation>
    </message>
    <message>
        <source>06-MOPA光纤激光器</source>
        <translation>06-MOPA fibre laser</translation>
    </message>
    <message>
        <source>07-华日Q352激光器</source>
        <translation>07-Huaray Q352 laser</translation>
    </message>
    <message>
        <source>08-华日POPLAR355激光器</source>
        <translation>08-Huaray POPLAR355 laser</translation>
    </message>
    <message>
        <source>09-华日35512激光器</source>
        <translation>09-Huaray 35512 laser</translation>
    </message>
    <message>
        <source>10-英谷GRACE355激光器</source>
        <translation>10-Inngu GRACE355 laser</translation>
    </message>
    <message>
        <source>11-PI激光器</source>
        <translation>11-PI laser</translation>
    </message>
    <message>
        <source>12-JPT光纤激光器</source>
        <translation>12-JPT fibre laser</translation>
    </message>
    <message>
        <source>13-EDGEWAVE SN_0910激光器</source>
        <translation>13-EDGEWAVE SN_0910 laser</translation>
    </message>
    <message>
        <source>14-EDGEWAVE BX激光器</source>
        <translation>14-EDGEWAVE BX laser</translation>
    </message>
    <message>
        <source>15-华快皮秒激光器</source>
        <translation>15-Huakuai picosecond laser</translation>
    </message>
    <message>
        <source>16-光波皮秒激光器</source>
        <translation>16-Guangbo picosecond laser</translation>
    </message>
    <message>
        <source>17-JPT_SEAL355激光器</source>
        <translation>17-JPT_SEAL355 laser</translation>
    </message>
    <message>
        <source>18-HAIMUXING激光器</source>
        <translation>18-HAIMUXING laser</translation>
    </message>
    <message>
        <source>19-英谷皮秒激光器</source>
        <translation>19-Inngu picosecond laser</translation>
    </message>
    <message>
        <source>20-国神激光器</source>
        <translation>20-Guoshen laser</translation>
    </message>
    <message>
        <source>21-卓镭激光器</source>
        <translation>21-Zhuolei laser</translation>
    </message>
    <message>
        <source>22-华日OLAIVE_35510激光器</source>
        <translation>22-Huaray OLAIVE_35510 laser</translation>
    </message>
    <message>
        <source>23-贝林激光器</source>
        <translation>23-Beilin laser</translation>
    </message>
    <message>
        <source>24-罗根激光器</source>
        <translation>24-Luogen laser</translation>
    </message>
    <message>
        <source>25-贝林Telent控制激光器</source>
        <translation>25-Beilin laser over Telnet</translation>
    </message>
    <message>
        <source>26-凯普林激光器</source>
        <translation>26-Kaipulin laser</translation>
    </message>
</context>
<context>
    <name>LayerSettingDialog</name>
    <message>
        <source>默认参数</source>
        <translation>Defalut</translation>
    </message>
    <message>
        <source>功率(%)</source>
        <translation>Power (%)</translation>
    </message>
    <message>
        <source>打标速度(mm/s)</source>
        <translation>Mark speed (mm/s)</translation>
    </message>
    <message>
        <source>频率(kHz)</source>
        <translation>Frequency (kHz)</translation>
    </message>
    <message>
        <source>跳转速度(mm/s)</source>
        <translation>Jump speed (mm/s)</translation>
    </message>
    <message>
        <source>脉宽</source>
        <translation>Pulse width</translation>
    </message>
    <message>
        <source>跳转延时(µs)</source>
        <translation>Jump delay (µs)</translation>
    </message>
    <message>
        <source>焦点高度(mm)</source>
        <translation>Focus height (mm)</translation>
    </message>
    <message>
        <source>打标延时(µs)</source>
        <translation>Mark delay (µs)</translation>
    </message>
    <message>
        <source>重复切割次数</source>
        <translation>Repeats</translation>
    </message>
    <message>
        <source>拐角延时(µs)</source>
        <translation>Corner delay (µs)</translation>
    </message>
    <message>
        <source>轮流切割次数</source>
        <translation>Turns</translation>
    </message>
    <message>
        <source>开光延时(µs)</source>
        <translation>Laser on delay (µs)</translation>
    </message>
    <message>
        <source>关光延时(µs)</source>
        <translation>Laser off delay (µs)</translation>
    </message>
    <message>
        <source>轮廓开光延时(ms)</source>
        <translation>Contour laser on delay (ms)</translation>
    </message>
    <message>
        <source>轮廓关光延时(ms)</source>
        <translation>Contour laser off delay (ms)</translation>
    </message>
    <message>
        <source>图层间延时(ms)</source>
        <translation>Delay between layers (ms)</translation>
    </message>
    <message>
        <source>开光补偿(µs)</source>
        <translation>Laser on compensation (µs)</translation>
    </message>
    <message>
        <source>关光补偿(µs)</source>
        <translation>Laser off compensation (µs)</translation>
    </message>
    <message>
        <source>平台升降</source>
        <translation>Platform lift</translation>
    </message>
    <message>
        <source>升降间隔次数</source>
        <translation>Lift every n passes</translation>
    </message>
    <message>
        <source>平台升降距离(mm)</source>
        <translation>Lift distance (mm)</translation>
    </message>
    <message>
        <source>不加工本层</source>
        <translation>Skip this layer</translation>
    </message>
    <message>
        <source>启用开关光补偿</source>
        <translation>Laser on/off compensation</translation>
    </message>
    <message>
        <source>飞行加工速度(mm/s)</source>
        <translation>Flying speed (mm/s)</translation>
    </message>
    <message>
        <source>平台最大速度(mm/s)</source>
        <translation>Max platform speed (mm/s)</translation>
    </message>
    <message>
        <source>飞行填充间距(mm)</source>
        <translation>Flying fill pitch (mm)</translation>
    </message>
    <message>
        <source>加工模式</source>
        <translation>Process mode</translation>
    </message>
    <message>
        <source>分块加工</source>
        <translation>Blocks</translation>
    </message>
    <message>
        <source>单轴飞行</source>
        <translation>One-axis flying</translation>
    </message>
    <message>
        <source>双轴飞行</source>
        <translation>Two-axis flying</translation>
    </message>
    <message>
        <source>轮廓切割</source>
        <translation>Contour cutting</translation>
    </message>
    <message>
        <source>飞行模式</source>
        <translation>Flying mode</translation>
    </message>
    <message>
        <source>无限视野</source>
        <translation>Infinite field</translation>
    </message>
    <message>
        <source>无限视野2</source>
        <translation>Infinite field 2</translation>
    </message>
    <message>
        <source>智能填充</source>
        <translation>Smart fill</translation>
    </message>
    <message>
        <source>环形填充</source>
        <translation>Ring fill</translation>
    </message>
    <message>
        <source>交叉填充</source>
        <translation>Cross fill</translation>
    </message>
    <message>
        <source>轮廓加工速度(mm/s)</source>
        <translation>Contour speed (mm/s)</translation>
    </message>
    <message>
        <source>切割头跳转速度(mm/s)</source>
        <translation>Cut head jump speed (mm/s)</translation>
    </message>
    <message>
        <source>轮廓最大加速度(mm/s²)</source>
        <translation>Max contour acceleration (mm/s²)</translation>
    </message>
    <message>
        <source>占空比(%)</source>
        <translation>Duty cycle (%)</translation>
    </message>
    <message>
        <source>钻孔顺序</source>
        <translation>Hole order</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>最近</source>
        <translation>Nearest</translation>
    </message>
    <message>
        <source>从左到右</source>
        <translation>Left to right</translation>
    </message>
    <message>
        <source>从右到左</source>
        <translation>Right to left</translation>
    </message>
    <message>
        <source>从上到下</source>
        <translation>Top to bottom</translation>
    </message>
    <message>
        <source>从下到上</source>
        <translation>Bottom to top</translation>
    </message>
    <message>
        <source>由内向外</source>
        <translation>Inside out</translation>
    </message>
    <message>
        <source>由外向内</source>
        <translation>Outside in</translation>
    </message>
    <message>
        <source>从小到大</source>
        <translation>Small to large</translation>
    </message>
    <message>
        <source>从大到小</source>
        <translation>Large to small</translation>
    </message>
    <message>
        <source>首脉冲初始脉宽(µs)</source>
        <translation>First pulse width (µs)</translation>
    </message>
    <message>
        <source>首脉冲脉宽步长(µs)</source>
        <translation>First pulse step (µs)</translation>
    </message>
    <message>
        <source>首脉冲抑制</source>
        <translation>First pulse suppression</translation>
    </message>
    <message>
        <source>分块顺序</source>
        <translation>Block order</translation>
    </message>
    <message>
        <source>左下向右</source>
        <translation>Bottom left, rightwards</translation>
    </message>
    <message>
        <source>左下向上</source>
        <translation>Bottom left, upwards</translation>
    </message>
    <message>
        <source>左上向下</source>
        <translation>Top left, downwards</translation>
    </message>
    <message>
        <source>左上向右</source>
        <translation>Top left, rightwards</translation>
    </message>
    <message>
        <source>右下向左</source>
        <translation>Bottom right, leftwards</translation>
    </message>
    <message>
        <source>右下向上</source>
        <translation>Bottom right, upwards</translation>
    </message>
    <message>
        <source>右上向下</source>
        <translation>Top right, downwards</translation>
    </message>
    <message>
        <source>右上向左</source>
        <translation>Top right, leftwards</translation>
    </message>
    <message>
        <source>X优先顺序</source>
        <translation>X first</translation>
    </message>
    <message>
        <source>Y优先顺序</source>
        <translation>Y first</translation>
    </message>
    <message>
        <source>功率系数(%)</source>
        <translation>Power factor (%)</translation>
    </message>
    <message>
        <source>速度系数(%)</source>
        <translation>Speed factor (%)</translation>
    </message>
    <message>
        <source>最低频率(Hz)</source>
        <translation>Min frequency (Hz)</translation>
    </message>
    <message>
        <source>激光控制</source>
        <translation>Laser control</translation>
    </message>
    <message>
        <source>飞行路径</source>
        <translation>Flying path</translation>
    </message>
    <message>
        <source>环形</source>
        <translation>Ring</translation>
    </message>
    <message>
        <source>蛇形</source>
        <translation>Serpentine</translation>
    </message>
    <message>
        <source>单向</source>
        <translation>One way</translation>
    </message>
    <message>
        <source>点距系数</source>
        <translation>Dot pitch factor</translation>
    </message>
    <message>
        <source>脉宽系数</source>
        <translation>Pulse width factor</translation>
    </message>
    <message>
        <source>振镜跟随时间(µs)</source>
        <translation>Galvo follow time (µs)</translation>
    </message>
    <message>
        <source>振镜位置同步输出</source>
        <translation>Galvo position sync output</translation>
    </message>
    <message>
        <source>参数组</source>
        <translation>Parameter set</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>是否切换到参数组%1？</source>
        <translation>Switch to parameter set %1?</translation>
    </message>
    <message>
        <source>参数组名称</source>
        <translation>Set name</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>复制参数组</source>
        <translation>Copy set</translation>
    </message>
    <message>
        <source>粘贴参数组</source>
        <translation>Paste set</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>全局参数</source>
        <translation>Global</translation>
    </message>
    <message>
        <source>图层%1</source>
        <translation>Layer %1</translation>
    </message>
    <message>
        <source>独立图层参数</source>
        <translation>Own layer parameters</translation>
    </message>
    <message>
        <source>图层文件名称</source>
        <translation>Layer file name</translation>
    </message>
    <message>
        <source>添加图层文件</source>
        <translation>Add layer file</translation>
    </message>
    <message>
        <source>删除图层文件</source>
        <translation>Delete layer file</translation>
    </message>
    <message>
        <source>复制图层</source>
        <translation>Copy layer</translation>
    </message>
    <message>
        <source>粘贴图层</source>
        <translation>Paste layer</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>参数</source>
        <translation>Values</translation>
    </message>
    <message>
        <source>曲线</source>
        <translation>Curves</translation>
    </message>
</context>
<context>
    <name>PlatformParameter</name>
    <message>
        <source>左上</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>右下</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>工作定位点(基于机械零位的绝对坐标)</source>
        <translation>Locating position (abs.)</translation>
    </message>
    <message>
        <source>上料位置(基于机械零位的绝对坐标)</source>
        <translation>Load position (abs.)</translation>
    </message>
    <message>
        <source>下料位置(基于机械零位的绝对坐标)</source>
        <translation>Unload position (abs.)</translation>
    </message>
    <message>
        <source>移到定位点</source>
        <translation>To locating position</translation>
    </message>
    <message>
        <source>移到上料位</source>
        <translation>To load position</translation>
    </message>
    <message>
        <source>移到下料位</source>
        <translation>To unload position</translation>
    </message>
    <message>
        <source>加工范围(基于机械零位的绝对坐标)</source>
        <translation>Processing range (absolute, from machine zero)</translation>
    </message>
    <message>
        <source>相机位置</source>
        <translation>Camera position</translation>
    </message>
    <message>
        <source>当前位置</source>
        <translation>Current position</translation>
    </message>
    <message>
        <source>平台范围限制参数</source>
        <translation>Platform range limits</translation>
    </message>
    <message>
        <source>切割头扩展行程:</source>
        <translation>Cut head extra travel:</translation>
    </message>
    <message>
        <source>切割头偏移量X:</source>
        <translation>Cut head offset X:</translation>
    </message>
    <message>
        <source>切割头偏移量Y:</source>
        <translation>Cut head offset Y:</translation>
    </message>
    <message>
        <source>零点位置:</source>
        <translation>Zero position:</translation>
    </message>
    <message>
        <source>左下</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>右上</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>设备名称</source>
        <translation>Device name</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>Fly2DCutPara</name>
    <message>
        <source>是否使用默认参数？</source>
        <translation>Use the default parameters?</translation>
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
        <source>二维飞行填充间距不能小于0！</source>
        <translation>The two-axis flying fill spacing cannot be below 0!</translation>
    </message>
    <message>
        <source>准备加工数据失败</source>
        <translation>Preparing the processing data failed</translation>
    </message>
    <message>
        <source>设置飞行参数</source>
        <translation>Setting the flying parameters</translation>
    </message>
    <message>
        <source>数据为空不能进行数据规划！</source>
        <translation>No data: nothing to plan!</translation>
    </message>
    <message>
        <source>正在进行数据规划</source>
        <translation>Planning the data</translation>
    </message>
    <message>
        <source>数据规划成功</source>
        <translation>Data planned</translation>
    </message>
    <message>
        <source>数据规划失败</source>
        <translation>Data planning failed</translation>
    </message>
    <message>
        <source>数据规划完成</source>
        <translation>Data planning finished</translation>
    </message>
    <message>
        <source>编辑</source>
        <translation>Edit</translation>
    </message>
</context>
<context>
    <name>FlyCutParaDialog</name>
    <message>
        <source>飞行参数</source>
        <translation>Flying Parameters</translation>
    </message>
    <message>
        <source>一维飞行</source>
        <translation>One-axis flying</translation>
    </message>
    <message>
        <source>二维飞行</source>
        <translation>Two-axis flying</translation>
    </message>
    <message>
        <source>启用平台飞行功能</source>
        <translation>Enable platform flying</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>FlyCutDialog</name>
    <message>
        <source>主条带宽度:</source>
        <translation>Main strip width:</translation>
    </message>
    <message>
        <source>次条带宽度:</source>
        <translation>Minor strip width:</translation>
    </message>
    <message>
        <source>飞行速度补偿阈值:</source>
        <translation>Speed comp. threshold:</translation>
    </message>
    <message>
        <source>飞行速度补偿系数:</source>
        <translation>Speed comp. factor:</translation>
    </message>
    <message>
        <source>X轴加速区距离:</source>
        <translation>X accel. distance:</translation>
    </message>
    <message>
        <source>X轴减速区距离:</source>
        <translation>X decel. distance:</translation>
    </message>
    <message>
        <source>Y轴加速区距离:</source>
        <translation>Y accel. distance:</translation>
    </message>
    <message>
        <source>Y轴减速区距离:</source>
        <translation>Y decel. distance:</translation>
    </message>
    <message>
        <source>飞行距离:</source>
        <translation>Flying distance:</translation>
    </message>
    <message>
        <source>X轴最大飞行加工速度:</source>
        <translation>Max. X flying process speed:</translation>
    </message>
    <message>
        <source>Y轴最大飞行加工速度:</source>
        <translation>Max. Y flying process speed:</translation>
    </message>
    <message>
        <source>X轴空跑飞行速度:</source>
        <translation>X idle flying speed:</translation>
    </message>
    <message>
        <source>Y轴空跑飞行速度:</source>
        <translation>Y idle flying speed:</translation>
    </message>
    <message>
        <source>振镜跟随时间:</source>
        <translation>Galvo follow time:</translation>
    </message>
    <message>
        <source>飞行段钻孔时间余量系数:</source>
        <translation>Segment time margin factor:</translation>
    </message>
    <message>
        <source>使用点位运动飞行</source>
        <translation>Fly with point moves</translation>
    </message>
    <message>
        <source>X方向飞行</source>
        <translation>Fly along X</translation>
    </message>
    <message>
        <source>使用轮流次数切割</source>
        <translation>Cut in turns</translation>
    </message>
    <message>
        <source>请输入密码</source>
        <translation>Enter the password</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
</context>
<context>
    <name>Fly2DCutDialog</name>
    <message>
        <source>飞行加工速度:</source>
        <translation>Flying process speed:</translation>
    </message>
    <message>
        <source>平台最大速度:</source>
        <translation>Max. platform speed:</translation>
    </message>
    <message>
        <source>最大加速度:</source>
        <translation>Max. acceleration:</translation>
    </message>
    <message>
        <source>振镜跟随时间:</source>
        <translation>Galvo follow time:</translation>
    </message>
    <message>
        <source>振镜飞行区域:</source>
        <translation>Galvo flying area:</translation>
    </message>
    <message>
        <source>振镜有效区域:</source>
        <translation>Galvo effective area:</translation>
    </message>
    <message>
        <source>填充间距:</source>
        <translation>Fill spacing:</translation>
    </message>
    <message>
        <source>填充长度:</source>
        <translation>Fill length:</translation>
    </message>
    <message>
        <source>写调试数据</source>
        <translation>Write debug data</translation>
    </message>
    <message>
        <source>多层同步规划</source>
        <translation>Plan layers together</translation>
    </message>
    <message>
        <source>无限视野</source>
        <translation>Unlimited field</translation>
    </message>
    <message>
        <source>无限视野2</source>
        <translation>Unlimited field 2</translation>
    </message>
    <message>
        <source>智能填充</source>
        <translation>Smart fill</translation>
    </message>
    <message>
        <source>环类填充</source>
        <translation>Ring fill</translation>
    </message>
    <message>
        <source>交叉填充</source>
        <translation>Cross fill</translation>
    </message>
    <message>
        <source>回字</source>
        <translation>Concentric</translation>
    </message>
    <message>
        <source>弓字</source>
        <translation>Zigzag</translation>
    </message>
    <message>
        <source>单向</source>
        <translation>One way</translation>
    </message>
    <message>
        <source>邻近</source>
        <translation>Nearest</translation>
    </message>
    <message>
        <source>飞行模式:</source>
        <translation>Flying mode:</translation>
    </message>
    <message>
        <source>飞行路径:</source>
        <translation>Flying path:</translation>
    </message>
    <message>
        <source>默认</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>获取数据</source>
        <translation>Get data</translation>
    </message>
    <message>
        <source>数据规划</source>
        <translation>Plan data</translation>
    </message>
    <message>
        <source>红光模拟</source>
        <translation>Red-light simulation</translation>
    </message>
    <message>
        <source>模拟停止</source>
        <translation>Stop simulation</translation>
    </message>
    <message>
        <source>红光开</source>
        <translation>Red light on</translation>
    </message>
    <message>
        <source>红光关</source>
        <translation>Red light off</translation>
    </message>
</context>
<context>
    <name>EditCustomActionDialog</name>
    <message>
        <source>PLC过程编辑</source>
        <translation>PLC process editing</translation>
    </message>
    <message>
        <source>预置标准切割_/直接切割</source>
        <translation>Preset standard cut/Direct cut</translation>
    </message>
    <message>
        <source>请谨慎修改！</source>
        <translation>Change with care!</translation>
    </message>
    <message>
        <source>之后添加</source>
        <translation>Add after</translation>
    </message>
    <message>
        <source>之前添加</source>
        <translation>Add before</translation>
    </message>
    <message>
        <source>向前</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>向后</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>清除一步</source>
        <translation>Clear step</translation>
    </message>
    <message>
        <source>删除所有</source>
        <translation>Delete all</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>读取</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>恢复默认配置</source>
        <translation>Restore defaults</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>激光</source>
        <translation>Laser</translation>
    </message>
    <message>
        <source>开激光</source>
        <translation>Laser on</translation>
    </message>
    <message>
        <source>关激光</source>
        <translation>Laser off</translation>
    </message>
    <message>
        <source>开光闸</source>
        <translation>Open shutter</translation>
    </message>
    <message>
        <source>关光闸</source>
        <translation>Close shutter</translation>
    </message>
    <message>
        <source>开红光</source>
        <translation>Red light on</translation>
    </message>
    <message>
        <source>关红光</source>
        <translation>Red light off</translation>
    </message>
    <message>
        <source>气体</source>
        <translation>Gas</translation>
    </message>
    <message>
        <source>开吸附</source>
        <translation>Suction on</translation>
    </message>
    <message>
        <source>关吸附</source>
        <translation>Suction off</translation>
    </message>
    <message>
        <source>开破真空</source>
        <translation>Vacuum break on</translation>
    </message>
    <message>
        <source>关破真空</source>
        <translation>Vacuum break off</translation>
    </message>
    <message>
        <source>开吹气</source>
        <translation>Blowing on</translation>
    </message>
    <message>
        <source>关吹气</source>
        <translation>Blowing off</translation>
    </message>
    <message>
        <source>数字输入</source>
        <translation>Digital input</translation>
    </message>
    <message>
        <source>等待输入口1，超时继续</source>
        <translation>Wait for input 1, go on after time-out</translation>
    </message>
    <message>
        <source>等待输入口2，超时继续</source>
        <translation>Wait for input 2, go on after time-out</translation>
    </message>
    <message>
        <source>等待输入口3，超时继续</source>
        <translation>Wait for input 3, go on after time-out</translation>
    </message>
    <message>
        <source>等待输入口4，超时继续</source>
        <translation>Wait for input 4, go on after time-out</translation>
    </message>
    <message>
        <source>等待输入口5，超时继续</source>
        <translation>Wait for input 5, go on after time-out</translation>
    </message>
    <message>
        <source>等待输入口6，超时继续</source>
        <translation>Wait for input 6, go on after time-out</translation>
    </message>
    <message>
        <source>等待输入口1，超时报警</source>
        <translation>Wait for input 1, alarm after time-out</translation>
    </message>
    <message>
        <source>等待输入口2，超时报警</source>
        <translation>Wait for input 2, alarm after time-out</translation>
    </message>
    <message>
        <source>等待输入口3，超时报警</source>
        <translation>Wait for input 3, alarm after time-out</translation>
    </message>
    <message>
        <source>等待输入口4，超时报警</source>
        <translation>Wait for input 4, alarm after time-out</translation>
    </message>
    <message>
        <source>等待输入口5，超时报警</source>
        <translation>Wait for input 5, alarm after time-out</translation>
    </message>
    <message>
        <source>等待输入口6，超时报警</source>
        <translation>Wait for input 6, alarm after time-out</translation>
    </message>
    <message>
        <source>数字输出</source>
        <translation>Digital output</translation>
    </message>
    <message>
        <source>关闭所有输出口</source>
        <translation>Switch all outputs off</translation>
    </message>
    <message>
        <source>打开1输出口</source>
        <translation>Switch output 1 on</translation>
    </message>
    <message>
        <source>打开2输出口</source>
        <translation>Switch output 2 on</translation>
    </message>
    <message>
        <source>打开3输出口</source>
        <translation>Switch output 3 on</translation>
    </message>
    <message>
        <source>打开4输出口</source>
        <translation>Switch output 4 on</translation>
    </message>
    <message>
        <source>打开5输出口</source>
        <translation>Switch output 5 on</translation>
    </message>
    <message>
        <source>打开6输出口</source>
        <translation>Switch output 6 on</translation>
    </message>
    <message>
        <source>关闭1输出口</source>
        <translation>Switch output 1 off</translation>
    </message>
    <message>
        <source>关闭2输出口</source>
        <translation>Switch output 2 off</translation>
    </message>
    <message>
        <source>关闭3输出口</source>
        <translation>Switch output 3 off</translation>
    </message>
    <message>
        <source>关闭4输出口</source>
        <translation>Switch output 4 off</translation>
    </message>
    <message>
        <source>关闭5输出口</source>
        <translation>Switch output 5 off</translation>
    </message>
    <message>
        <source>关闭6输出口</source>
        <translation>Switch output 6 off</translation>
    </message>
    <message>
        <source>延时</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>上料延时</source>
        <translation>Loading delay</translation>
    </message>
    <message>
        <source>下料延时</source>
        <translation>Unloading delay</translation>
    </message>
    <message>
        <source>开吸附延时</source>
        <translation>Suction-on delay</translation>
    </message>
    <message>
        <source>关吸附延时</source>
        <translation>Suction-off delay</translation>
    </message>
    <message>
        <source>开破真空延时</source>
        <translation>Vacuum-break-on delay</translation>
    </message>
    <message>
        <source>关破真空延时</source>
        <translation>Vacuum-break-off delay</translation>
    </message>
    <message>
        <source>功率检查</source>
        <translation>Power check</translation>
    </message>
    <message>
        <source>测量功率</source>
        <translation>Measure power</translation>
    </message>
    <message>
        <source>功率自动补偿</source>
        <translation>Automatic power compensation</translation>
    </message>
    <message>
        <source>mes</source>
        <translation>MES</translation>
    </message>
    <message>
        <source>扫码枪扫码</source>
        <translation>Scan code</translation>
    </message>
    <message>
        <source>扫码内容上传</source>
        <translation>Upload scanned content</translation>
    </message>
    <message>
        <source>扫码内容存本地</source>
        <translation>Store scanned content locally</translation>
    </message>
    <message>
        <source>混合</source>
        <translation>Mixed</translation>
    </message>
    <message>
        <source>开光源</source>
        <translation>Light source on</translation>
    </message>
    <message>
        <source>关光源</source>
        <translation>Light source off</translation>
    </message>
    <message>
        <source>标刻二维码</source>
        <translation>Mark QR code</translation>
    </message>
    <message>
        <source>开离子风机</source>
        <translation>Ion fan on</translation>
    </message>
    <message>
        <source>关离子风机</source>
        <translation>Ion fan off</translation>
    </message>
    <message>
        <source>有料检查</source>
        <translation>Material check</translation>
    </message>
    <message>
        <source>调用过程</source>
        <translation>Call process</translation>
    </message>
    <message>
        <source>1号自定义过程</source>
        <translation>Custom process 1</translation>
    </message>
    <message>
        <source>2号自定义过程</source>
        <translation>Custom process 2</translation>
    </message>
    <message>
        <source>3号自定义过程</source>
        <translation>Custom process 3</translation>
    </message>
    <message>
        <source>4号自定义过程</source>
        <translation>Custom process 4</translation>
    </message>
    <message>
        <source>5号自定义过程</source>
        <translation>Custom process 5</translation>
    </message>
    <message>
        <source>6号自定义过程</source>
        <translation>Custom process 6</translation>
    </message>
    <message>
        <source>7号自定义过程</source>
        <translation>Custom process 7</translation>
    </message>
    <message>
        <source>8号自定义过程</source>
        <translation>Custom process 8</translation>
    </message>
    <message>
        <source>9号自定义过程</source>
        <translation>Custom process 9</translation>
    </message>
    <message>
        <source>10号自定义过程</source>
        <translation>Custom process 10</translation>
    </message>
    <message>
        <source>11号自定义过程</source>
        <translation>Custom process 11</translation>
    </message>
    <message>
        <source>12号自定义过程</source>
        <translation>Custom process 12</translation>
    </message>
    <message>
        <source>13号自定义过程</source>
        <translation>Custom process 13</translation>
    </message>
    <message>
        <source>14号自定义过程</source>
        <translation>Custom process 14</translation>
    </message>
    <message>
        <source>15号自定义过程</source>
        <translation>Custom process 15</translation>
    </message>
    <message>
        <source>预置标准切割</source>
        <translation>Preset standard cut</translation>
    </message>
    <message>
        <source>直接切割</source>
        <translation>Direct cut</translation>
    </message>
    <message>
        <source>加工流程</source>
        <translation>Processing flow</translation>
    </message>
    <message>
        <source>文件开始</source>
        <translation>File start</translation>
    </message>
    <message>
        <source>文件结束</source>
        <translation>File end</translation>
    </message>
    <message>
        <source>图层开始</source>
        <translation>Layer start</translation>
    </message>
    <message>
        <source>图层结束</source>
        <translation>Layer end</translation>
    </message>
    <message>
        <source>程序启动时</source>
        <translation>Program start</translation>
    </message>
    <message>
        <source>程序退出时</source>
        <translation>Program exit</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>上料</source>
        <translation>Load material</translation>
    </message>
    <message>
        <source>下料</source>
        <translation>Unload material</translation>
    </message>
    <message>
        <source>报警处理</source>
        <translation>Alarm handling</translation>
    </message>
    <message>
        <source>激光报警</source>
        <translation>Laser alarm</translation>
    </message>
    <message>
        <source>气压报警</source>
        <translation>Air pressure alarm</translation>
    </message>
    <message>
        <source>伺服报警</source>
        <translation>Servo alarm</translation>
    </message>
    <message>
        <source>急停报警</source>
        <translation>Emergency stop alarm</translation>
    </message>
    <message>
        <source>水箱报警</source>
        <translation>Water tank alarm</translation>
    </message>
    <message>
        <source>驱动器报警</source>
        <translation>Drive alarm</translation>
    </message>
    <message>
        <source>板卡掉线报警</source>
        <translation>Motion card offline alarm</translation>
    </message>
    <message>
        <source>交换工作台</source>
        <translation>Platform exchange</translation>
    </message>
    <message>
        <source>切换到工作台A</source>
        <translation>Change to platform A</translation>
    </message>
    <message>
        <source>切换到工作台B</source>
        <translation>Change to platform B</translation>
    </message>
    <message>
        <source>自定义过程</source>
        <translation>Custom processes</translation>
    </message>
</context>
<context>
    <name>CapPara</name>
    <message>
        <source>保存成功</source>
        <translation>Saved successfully</translation>
    </message>
    <message>
        <source>参数保存失败！</source>
        <translation>Parameters could not be saved!</translation>
    </message>
    <message>
        <source>卷料任务列表保存失败：</source>
        <translation>The coil task list could not be saved: </translation>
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
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>点是则旋转并重算尺寸和面积，点否退出</source>
        <translation>Yes rotates the drawing and recomputes its size and area, No leaves it</translation>
    </message>
    <message>
        <source>是否旋转图纸并重算尺寸和面积？</source>
        <translation>Rotate the drawings and recompute their sizes and areas?</translation>
    </message>
    <message>
        <source>已经是vks文件不能生成数据,请导入dxf或者geber图！</source>
        <translation>This is already a vks job and no data can be made from it; please import a DXF or Gerber drawing!</translation>
    </message>
    <message>
        <source>飞行模式下不能使用圆填充！</source>
        <translation>Circle fills cannot be used in flying mode!</translation>
    </message>
</context>
<context>
    <name>CapTaskmgrDialog</name>
    <message>
        <source>卷料自动化</source>
        <translation>Coil automation</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>总数</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>剩余</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>尺寸(mm)</source>
        <translation>Size (mm)</translation>
    </message>
    <message>
        <source>面积(m²)</source>
        <translation>Area (m²)</translation>
    </message>
    <message>
        <source>删除已加工文件</source>
        <translation>Delete finished</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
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
        <source>置顶</source>
        <translation>Top</translation>
    </message>
    <message>
        <source>功能</source>
        <translation>Functions</translation>
    </message>
    <message>
        <source>拉料1</source>
        <translation>Pull 1</translation>
    </message>
    <message>
        <source>裁刀1</source>
        <translation>Knife 1</translation>
    </message>
    <message>
        <source>吸盘1</source>
        <translation>Sucker 1</translation>
    </message>
    <message>
        <source>压棍1</source>
        <translation>Roller 1</translation>
    </message>
    <message>
        <source>拉料2</source>
        <translation>Pull 2</translation>
    </message>
    <message>
        <source>裁刀2</source>
        <translation>Knife 2</translation>
    </message>
    <message>
        <source>吸盘2</source>
        <translation>Sucker 2</translation>
    </message>
    <message>
        <source>压棍2</source>
        <translation>Roller 2</translation>
    </message>
    <message>
        <source>裁切裁刀距</source>
        <translation>Knife distance</translation>
    </message>
    <message>
        <source>识别测能量</source>
        <translation>Power check</translation>
    </message>
    <message>
        <source>飞行参数</source>
        <translation>Flying</translation>
    </message>
    <message>
        <source>卷料参数设置</source>
        <translation>Coil platform</translation>
    </message>
    <message>
        <source>生产记录</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>材料长度参数</source>
        <translation>Material length</translation>
    </message>
    <message>
        <source>卷轴材料面积</source>
        <translation>Coil area</translation>
    </message>
    <message>
        <source>卷轴材料宽度</source>
        <translation>Coil width</translation>
    </message>
    <message>
        <source>单张材料前余量</source>
        <translation>Front margin</translation>
    </message>
    <message>
        <source>单张材料后余量</source>
        <translation>Back margin</translation>
    </message>
    <message>
        <source>延时参数</source>
        <translation>Delays</translation>
    </message>
    <message>
        <source>吸气打开延时</source>
        <translation>Suction on delay</translation>
    </message>
    <message>
        <source>吸气关闭延时</source>
        <translation>Suction off delay</translation>
    </message>
    <message>
        <source>裁刀落下延时</source>
        <translation>Knife down delay</translation>
    </message>
    <message>
        <source>裁刀抬起延时</source>
        <translation>Knife up delay</translation>
    </message>
    <message>
        <source>吹气延时</source>
        <translation>Blow delay</translation>
    </message>
    <message>
        <source>工作模式</source>
        <translation>Work mode</translation>
    </message>
    <message>
        <source>单头切割-1</source>
        <translation>Single head 1</translation>
    </message>
    <message>
        <source>单头切割-2</source>
        <translation>Single head 2</translation>
    </message>
    <message>
        <source>双头同步切割</source>
        <translation>Both heads</translation>
    </message>
    <message>
        <source>加工暂停</source>
        <translation>Pauses</translation>
    </message>
    <message>
        <source>加工指定数量暂停</source>
        <translation>Pause after count</translation>
    </message>
    <message>
        <source>加工完成一个文件暂停</source>
        <translation>Pause after each file</translation>
    </message>
    <message>
        <source>切完一张暂停</source>
        <translation>Pause after each sheet</translation>
    </message>
    <message>
        <source>加工参数</source>
        <translation>Processing</translation>
    </message>
    <message>
        <source>旋转90度</source>
        <translation>Rotate 90°</translation>
    </message>
    <message>
        <source>没料检测</source>
        <translation>Material check</translation>
    </message>
    <message>
        <source>裁切尾料</source>
        <translation>Cut the tail</translation>
    </message>
    <message>
        <source>裁切尾料模式</source>
        <translation>Tail cutting mode</translation>
    </message>
    <message>
        <source>启用卷对卷</source>
        <translation>Roll to roll</translation>
    </message>
    <message>
        <source>居中切割</source>
        <translation>Centred cut</translation>
    </message>
    <message>
        <source>启用裁料检测</source>
        <translation>Cut detection</translation>
    </message>
    <message>
        <source>使用层参数</source>
        <translation>Layer parameters</translation>
    </message>
    <message>
        <source>合/分光检测</source>
        <translation>Beam split check</translation>
    </message>
    <message>
        <source>刻画速度</source>
        <translation>Mark speed</translation>
    </message>
    <message>
        <source>切割遍数</source>
        <translation>Turns</translation>
    </message>
    <message>
        <source>重复次数</source>
        <translation>Repeats</translation>
    </message>
    <message>
        <source>缩放大小</source>
        <translation>Scaling</translation>
    </message>
    <message>
        <source>启用缩放</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>X:</source>
        <translation>X:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation>Y:</translation>
    </message>
    <message>
        <source>小孔减重复次数</source>
        <translation>Small holes</translation>
    </message>
    <message>
        <source>减次数</source>
        <translation>Fewer</translation>
    </message>
    <message>
        <source>尺寸</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>加工方式</source>
        <translation>Sections</translation>
    </message>
    <message>
        <source>%1_段式加工</source>
        <translation>%1 sections</translation>
    </message>
    <message>
        <source>分段长度</source>
        <translation>Section length</translation>
    </message>
    <message>
        <source>纵向切割</source>
        <translation>Sections along Y</translation>
    </message>
    <message>
        <source>一键导入vks文件</source>
        <translation>Load vks file</translation>
    </message>
    <message>
        <source>一键生成分段数据</source>
        <translation>Make section data</translation>
    </message>
    <message>
        <source>二个定位点</source>
        <translation>Two marks</translation>
    </message>
    <message>
        <source>三个定位点</source>
        <translation>Three marks</translation>
    </message>
    <message>
        <source>四个定位点</source>
        <translation>Four marks</translation>
    </message>
    <message>
        <source>交叉填充</source>
        <translation>Cross fill</translation>
    </message>
    <message>
        <source>单向填充</source>
        <translation>One-way fill</translation>
    </message>
    <message>
        <source>圆</source>
        <translation>Circle</translation>
    </message>
    <message>
        <source>定位点上/左偏移</source>
        <translation>Mark offset top/left</translation>
    </message>
    <message>
        <source>定位点下/右偏移</source>
        <translation>Mark offset bottom/right</translation>
    </message>
    <message>
        <source>定位点直径</source>
        <translation>Mark diameter</translation>
    </message>
    <message>
        <source>定位点间距</source>
        <translation>Mark spacing</translation>
    </message>
    <message>
        <source>使用填充和间距:</source>
        <translation>Fill with spacing:</translation>
    </message>
    <message>
        <source>生成重复次数</source>
        <translation>Generated repeats</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>CapParaDialog</name>
    <message>
        <source>卷料自动化</source>
        <translation>Coil automation</translation>
    </message>
    <message>
        <source>材料宽度</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>材料面积</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>加工数量</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>加工余量</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>开吸附延时</source>
        <translation>Suction on delay</translation>
    </message>
    <message>
        <source>关吸附延时</source>
        <translation>Suction off delay</translation>
    </message>
    <message>
        <source>旋转90度</source>
        <translation>Rotate 90°</translation>
    </message>
    <message>
        <source>有料检查</source>
        <translation>Material check</translation>
    </message>
    <message>
        <source>拉料轴控制</source>
        <translation>Pull axis</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>打开文件</source>
        <translation>Open file</translation>
    </message>
</context>
<context>
    <name>CapPlatformDialog</name>
    <message>
        <source>卷料平台参数</source>
        <translation>Coil platform parameters</translation>
    </message>
    <message>
        <source>平台零点坐标X:</source>
        <translation>Platform zero X:</translation>
    </message>
    <message>
        <source>平台零点坐标Y:</source>
        <translation>Platform zero Y:</translation>
    </message>
    <message>
        <source>当前位置</source>
        <translation>Current position</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>裁刀1到零点距离:</source>
        <translation>Knife 1 to zero:</translation>
    </message>
    <message>
        <source>裁刀2到零点距离:</source>
        <translation>Knife 2 to zero:</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>DoubleCutParaDialog</name>
    <message>
        <source>双头切割参数</source>
        <translation>Dual head parameters</translation>
    </message>
    <message>
        <source>工作模式</source>
        <translation>Work mode</translation>
    </message>
    <message>
        <source>单头切割-1</source>
        <translation>Single head 1</translation>
    </message>
    <message>
        <source>单头切割-2</source>
        <translation>Single head 2</translation>
    </message>
    <message>
        <source>双头同步切割</source>
        <translation>Both heads</translation>
    </message>
    <message>
        <source>旋转90度</source>
        <translation>Rotate 90°</translation>
    </message>
    <message>
        <source>切割完成不关闭吸附</source>
        <translation>Keep suction after cutting</translation>
    </message>
    <message>
        <source>吸盘1</source>
        <translation>Sucker 1</translation>
    </message>
    <message>
        <source>吸盘2</source>
        <translation>Sucker 2</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>CCapTaskMgr</name>
    <message>
        <source>拉料轴1同步到位超时报警，请检查拉料轴刚性</source>
        <translation>Pull axis 1 did not arrive in time, check the stiffness of the pull axis</translation>
    </message>
    <message>
        <source>拉料轴2同步到位超时报警，请检查拉料轴刚性</source>
        <translation>Pull axis 2 did not arrive in time, check the stiffness of the pull axis</translation>
    </message>
    <message>
        <source>切割头1裁切之后检测到料还在，请处理</source>
        <translation>Cut head 1: material still detected after the cut, please clear it</translation>
    </message>
    <message>
        <source>切割头2裁切之后检测到料还在，请处理</source>
        <translation>Cut head 2: material still detected after the cut, please clear it</translation>
    </message>
</context>
<context>
    <name>CCoilCutHeadWorker</name>
    <message>
        <source>切割头1第一刀长度,大于裁刀到零点的距离，长度异常请处理</source>
        <translation>Cut head 1: the first cut is longer than the knife's distance to the zero point, please check the length</translation>
    </message>
    <message>
        <source>切割头2第二刀长度,大于裁刀到零点的距离，长度异常请处理</source>
        <translation>Cut head 2: the first cut is longer than the knife's distance to the zero point, please check the length</translation>
    </message>
    <message>
        <source>切割头1已经裁切还检测到有料信号</source>
        <translation>Cut head 1: material still detected at the knife</translation>
    </message>
    <message>
        <source>切割头2已经裁切还检测到有料信号</source>
        <translation>Cut head 2: material still detected at the knife</translation>
    </message>
    <message>
        <source>裁切之后还检测到有料信号</source>
        <translation>Material still detected after the cut</translation>
    </message>
    <message>
        <source>切割头2裁切之后还检测到有料信号</source>
        <translation>Cut head 2: material still detected after the cut</translation>
    </message>
</context>
<context>
    <name>PlatformCaliDialog</name>
    <message>
        <source>2D校正</source>
        <translation>2D calibration</translation>
    </message>
    <message>
        <source>平台校正参数</source>
        <translation>Platform calibration parameters</translation>
    </message>
    <message>
        <source>基准坐标X:</source>
        <translation>Base X:</translation>
    </message>
    <message>
        <source>获取</source>
        <translation>Get</translation>
    </message>
    <message>
        <source>列:</source>
        <translation>Columns:</translation>
    </message>
    <message>
        <source>列间距:</source>
        <translation>Column spacing:</translation>
    </message>
    <message>
        <source>基准坐标Y:</source>
        <translation>Base Y:</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>行:</source>
        <translation>Rows:</translation>
    </message>
    <message>
        <source>行间距:</source>
        <translation>Row spacing:</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Operation</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>移到选择项</source>
        <translation>Move to selection</translation>
    </message>
    <message>
        <source>识别</source>
        <translation>Recognise</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>理论坐标</source>
        <translation>Theoretical</translation>
    </message>
    <message>
        <source>实际坐标</source>
        <translation>Actual</translation>
    </message>
    <message>
        <source>偏移量</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>生成校正文件</source>
        <translation>Create correction file</translation>
    </message>
    <message>
        <source>应用校正文件</source>
        <translation>Apply correction file</translation>
    </message>
    <message>
        <source>使用二维校正</source>
        <translation>Use 2D correction</translation>
    </message>
</context>
<context>
    <name>PowerCheckDialog</name>
    <message>
        <source>功率检测</source>
        <translation>Power check</translation>
    </message>
    <message>
        <source>平台探头</source>
        <translation>Platform detector</translation>
    </message>
    <message>
        <source>当前位置</source>
        <translation>Current position</translation>
    </message>
    <message>
        <source>探头</source>
        <translation>Detector</translation>
    </message>
    <message>
        <source>功率:</source>
        <translation>Power:</translation>
    </message>
    <message>
        <source>使用功率检测</source>
        <translation>Use power check</translation>
    </message>
</context>
<context>
    <name>PowerCheckDialog2</name>
    <message>
        <source>功率检测</source>
        <translation>Power check</translation>
    </message>
    <message>
        <source>平台1探头</source>
        <translation>Platform 1 detector</translation>
    </message>
    <message>
        <source>当前位置</source>
        <translation>Current position</translation>
    </message>
    <message>
        <source>探头</source>
        <translation>Detector</translation>
    </message>
    <message>
        <source>功率:</source>
        <translation>Power:</translation>
    </message>
    <message>
        <source>平台2探头</source>
        <translation>Platform 2 detector</translation>
    </message>
</context>
<context>
    <name>PowerCheckSettings</name>
    <message>
        <source>当前功率:</source>
        <translation>Current power:</translation>
    </message>
    <message>
        <source>校正系数:</source>
        <translation>Calibration factor:</translation>
    </message>
    <message>
        <source>计算</source>
        <translation>Calculate</translation>
    </message>
    <message>
        <source>参考功率:</source>
        <translation>Reference power:</translation>
    </message>
    <message>
        <source>获取</source>
        <translation>Get</translation>
    </message>
    <message>
        <source>检测频次:</source>
        <translation>Check frequency:</translation>
    </message>
    <message>
        <source>次</source>
        <translation>times</translation>
    </message>
    <message>
        <source>功率最大差值:</source>
        <translation>Max. power difference:</translation>
    </message>
    <message>
        <source>激光稳定时间:</source>
        <translation>Laser settling time:</translation>
    </message>
    <message>
        <source>自动补偿公差:</source>
        <translation>Auto compensation tolerance:</translation>
    </message>
    <message>
        <source>功率因子补偿步长:</source>
        <translation>Power factor compensation step:</translation>
    </message>
    <message>
        <source>使用功率自动补偿</source>
        <translation>Use automatic power compensation</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>PlatformCalibration</name>
    <message>
        <source>设备连接已断开,平台2D校正结束</source>
        <translation>The device is disconnected, platform 2D calibration ended</translation>
    </message>
    <message>
        <source>测试点太多,最大值 = %1</source>
        <translation>Too many test points, maximum = %1</translation>
    </message>
    <message>
        <source>正在执行平台2D校正</source>
        <translation>Platform 2D calibration in progress</translation>
    </message>
    <message>
        <source>启动平台2D校正</source>
        <translation>Platform 2D calibration started</translation>
    </message>
    <message>
        <source>添加理论数据</source>
        <translation>Adding theoretical data</translation>
    </message>
    <message>
        <source>开始识别数据</source>
        <translation>Recognising data</translation>
    </message>
    <message>
        <source>数据识别完成</source>
        <translation>Data recognition finished</translation>
    </message>
    <message>
        <source>平台2D校正已停止</source>
        <translation>Platform 2D calibration stopped</translation>
    </message>
    <message>
        <source>正在识别第%1个点</source>
        <translation>Recognising point %1</translation>
    </message>
    <message>
        <source>识别失败，超时退出！</source>
        <translation>Recognition failed: time-out!</translation>
    </message>
    <message>
        <source>没有选中的项目</source>
        <translation>No item selected</translation>
    </message>
    <message>
        <source>识别失败: No.[%1]</source>
        <translation>Recognition failed: No.[%1]</translation>
    </message>
    <message>
        <source>2D校正超出平台范围：第%1个点需移到(%2, %3)，平台范围%4，校正未开始</source>
        <translation>2D calibration leaves the platform range: point %1 would need (%2, %3), range %4; calibration not started</translation>
    </message>
    <message>
        <source>数据不存在,不能生成数据</source>
        <translation>The data does not exist, nothing generated</translation>
    </message>
    <message>
        <source>校正文件保存失败：</source>
        <translation>Saving the calibration file failed: </translation>
    </message>
    <message>
        <source>生成校正文件：</source>
        <translation>Calibration file generated: </translation>
    </message>
</context>
<context>
    <name>CPowerCheckNew</name>
    <message>
        <source>一键获取</source>
        <translation>One-click get</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>功率检测位置未到达，未出光</source>
        <translation>Power check position not reached, laser not fired</translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>功率计无响应</source>
        <translation>The power meter does not answer</translation>
    </message>
    <message>
        <source>平台%1探头的功率计无响应</source>
        <translation>The power meter of the platform %1 detector does not answer</translation>
    </message>
</context>
<context>
    <name>CAutoFocus</name>
    <message>
        <source>测试线数无效</source>
        <translation>Invalid number of test lines</translation>
    </message>
    <message>
        <source>无效步长</source>
        <translation>Invalid step</translation>
    </message>
    <message>
        <source>测试线数太多</source>
        <translation>Too many test lines</translation>
    </message>
    <message>
        <source>正在自动寻焦</source>
        <translation>Auto focus in progress</translation>
    </message>
    <message>
        <source>启动自动寻焦</source>
        <translation>Auto focus started</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>更新激光焦点时，是否同步更新相机清晰度？</source>
        <translation>Update the camera&apos;s sharp height together with the laser focus?</translation>
    </message>
    <message>
        <source>同步焦点成功</source>
        <translation>Focus synchronised</translation>
    </message>
    <message>
        <source>轴碰到极限,寻找焦点结束</source>
        <translation>Axis hit its limit, focus search ended</translation>
    </message>
    <message>
        <source>移动Z轴到零点...</source>
        <translation>Moving Z to zero...</translation>
    </message>
    <message>
        <source>移动%1轴到起始位置...</source>
        <translation>Moving axis %1 to the start...</translation>
    </message>
    <message>
        <source>写入振镜参数...</source>
        <translation>Writing galvo parameters...</translation>
    </message>
    <message>
        <source>标记进度%1/%2测试线...</source>
        <translation>Marking test line %1/%2...</translation>
    </message>
    <message>
        <source>测试线位置:X=%1(%2/%3)...</source>
        <translation>Test line position: X=%1 (%2/%3)...</translation>
    </message>
    <message>
        <source>测试线位置:Y=%1(%2/%3)...</source>
        <translation>Test line position: Y=%1 (%2/%3)...</translation>
    </message>
    <message>
        <source>识别失败！</source>
        <translation>Recognition failed!</translation>
    </message>
    <message>
        <source>错误:没发现测试线,继续...</source>
        <translation>Error: no test line found, continuing...</translation>
    </message>
</context>
<context>
    <name>CutHeadFocusDebug</name>
    <message>
        <source>测试线条数无效</source>
        <translation>Invalid number of test lines</translation>
    </message>
    <message>
        <source>X/Y轴无效移动步长</source>
        <translation>Invalid X/Y step</translation>
    </message>
    <message>
        <source>测试线条数太多</source>
        <translation>Too many test lines</translation>
    </message>
    <message>
        <source>正在执行切割头寻焦</source>
        <translation>Cut-head focus search in progress</translation>
    </message>
    <message>
        <source>启动切割头寻焦</source>
        <translation>Cut-head focus search started</translation>
    </message>
    <message>
        <source>是否同步保存焦点？</source>
        <translation>Save the focus?</translation>
    </message>
    <message>
        <source>同步焦点成功</source>
        <translation>Focus synchronised</translation>
    </message>
    <message>
        <source>切割头寻焦结束</source>
        <translation>Cut-head focus search finished</translation>
    </message>
</context>
<context>
    <name>CSharpnessAutoFocus</name>
    <message>
        <source>执行相机寻焦</source>
        <translation>Camera focus search started</translation>
    </message>
    <message>
        <source>退出相机寻焦</source>
        <translation>Camera focus search stopped</translation>
    </message>
    <message>
        <source>是否同步保存焦点？</source>
        <translation>Save the focus?</translation>
    </message>
    <message>
        <source>同步焦点成功</source>
        <translation>Focus synchronised</translation>
    </message>
    <message>
        <source>是否同步保存板子厚度？</source>
        <translation>Save the board thickness?</translation>
    </message>
    <message>
        <source>两端值大于最大值，请重新设置Z轴范围</source>
        <translation>The ends are sharper than the middle: set the Z range again</translation>
    </message>
    <message>
        <source>Z轴碰到极限，寻找清晰度结束</source>
        <translation>Z axis hit its limit, sharpness search ended</translation>
    </message>
    <message>
        <source>寻找焦点结束</source>
        <translation>Focus search finished</translation>
    </message>
</context>
<context>
    <name>AutoFocus</name>
    <message>
        <source>自动对焦</source>
        <translation>Auto focus</translation>
    </message>
    <message>
        <source>Z轴</source>
        <translation>Z axis</translation>
    </message>
    <message>
        <source>起始位置:</source>
        <translation>Start:</translation>
    </message>
    <message>
        <source>结束位置:</source>
        <translation>End:</translation>
    </message>
    <message>
        <source>当前位置</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>步长:</source>
        <translation>Step:</translation>
    </message>
    <message>
        <source>测试线数:</source>
        <translation>Test lines:</translation>
    </message>
    <message>
        <source>计算</source>
        <translation>Calculate</translation>
    </message>
    <message>
        <source>测试线</source>
        <translation>Test lines</translation>
    </message>
    <message>
        <source>延伸方向:</source>
        <translation>Direction:</translation>
    </message>
    <message>
        <source>XY步长:</source>
        <translation>XY step:</translation>
    </message>
    <message>
        <source>测试线长度:</source>
        <translation>Line length:</translation>
    </message>
    <message>
        <source>形状:</source>
        <translation>Shape:</translation>
    </message>
    <message>
        <source>方形</source>
        <translation>Square</translation>
    </message>
    <message>
        <source>十字架</source>
        <translation>Cross</translation>
    </message>
    <message>
        <source>线段</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>手动</source>
        <translation>Manual</translation>
    </message>
    <message>
        <source>普通模式</source>
        <translation>Normal mode</translation>
    </message>
    <message>
        <source>高级模式</source>
        <translation>Advanced mode</translation>
    </message>
    <message>
        <source>焦点</source>
        <translation>Focus</translation>
    </message>
    <message>
        <source>焦点位置:</source>
        <translation>Focus:</translation>
    </message>
    <message>
        <source>焦点选择:</source>
        <translation>Choice:</translation>
    </message>
    <message>
        <source>第%1个测试点</source>
        <translation>Test point %1</translation>
    </message>
    <message>
        <source>同步焦点并保存</source>
        <translation>Sync focus and save</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>相机</source>
        <translation>Camera</translation>
    </message>
</context>
<context>
    <name>CutHeadHeightDialog</name>
    <message>
        <source>切割头焦点调试</source>
        <translation>Cut-head focus test</translation>
    </message>
    <message>
        <source>Z轴</source>
        <translation>Z axis</translation>
    </message>
    <message>
        <source>起始位置:</source>
        <translation>Start:</translation>
    </message>
    <message>
        <source>结束位置:</source>
        <translation>End:</translation>
    </message>
    <message>
        <source>当前位置</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>步长:</source>
        <translation>Step:</translation>
    </message>
    <message>
        <source>测试线数:</source>
        <translation>Test lines:</translation>
    </message>
    <message>
        <source>计算</source>
        <translation>Calculate</translation>
    </message>
    <message>
        <source>测试线</source>
        <translation>Test lines</translation>
    </message>
    <message>
        <source>延伸方向:</source>
        <translation>Direction:</translation>
    </message>
    <message>
        <source>移动间距:</source>
        <translation>Spacing:</translation>
    </message>
    <message>
        <source>测试线长:</source>
        <translation>Line length:</translation>
    </message>
    <message>
        <source>速度:</source>
        <translation>Speed:</translation>
    </message>
    <message>
        <source>加速度:</source>
        <translation>Acceleration:</translation>
    </message>
    <message>
        <source>功率:</source>
        <translation>Power:</translation>
    </message>
    <message>
        <source>频率:</source>
        <translation>Frequency:</translation>
    </message>
    <message>
        <source>焦点</source>
        <translation>Focus</translation>
    </message>
    <message>
        <source>焦点位置:</source>
        <translation>Focus:</translation>
    </message>
    <message>
        <source>焦点选择:</source>
        <translation>Choice:</translation>
    </message>
    <message>
        <source>第%1条测试线</source>
        <translation>Test line %1</translation>
    </message>
    <message>
        <source>同步焦点并保存</source>
        <translation>Sync focus and save</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>相机</source>
        <translation>Camera</translation>
    </message>
</context>
<context>
    <name>SharpnessAutoFocus</name>
    <message>
        <source>自动寻找焦点</source>
        <translation>Camera focus search</translation>
    </message>
    <message>
        <source>Z轴</source>
        <translation>Z axis</translation>
    </message>
    <message>
        <source>焦点范围:</source>
        <translation>Range:</translation>
    </message>
    <message>
        <source>当前位置</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>步长:</source>
        <translation>Step:</translation>
    </message>
    <message>
        <source>相机清晰位置:</source>
        <translation>Sharp height:</translation>
    </message>
    <message>
        <source>移动</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>识别公差:</source>
        <translation>Tolerance:</translation>
    </message>
    <message>
        <source>同步板子厚度</source>
        <translation>Sync board thickness</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>同步焦点并保存</source>
        <translation>Sync focus and save</translation>
    </message>
    <message>
        <source>相机</source>
        <translation>Camera</translation>
    </message>
</context>
<context>
    <name>FocusTestLines</name>
    <message>
        <source>非法数据！</source>
        <translation>Invalid data!</translation>
    </message>
</context>
<context>
    <name>KVisionView</name>
    <message>
        <source>应用成功!</source>
        <translation>Applied!</translation>
    </message>
    <message>
        <source>参数不合法!</source>
        <translation>Invalid parameters!</translation>
    </message>
</context>
<context>
    <name>LocatorChecks</name>
    <message>
        <source>最小缩放比例输入错误，请输入一个0.1到10.0的数！</source>
        <translation>Wrong minimum scale, enter a number from 0.1 to 10.0!</translation>
    </message>
    <message>
        <source>最大缩放比例输入错误，请输入一个0.1到10.0的数！</source>
        <translation>Wrong maximum scale, enter a number from 0.1 to 10.0!</translation>
    </message>
    <message>
        <source>识别等级输入错误，请输入一个0到10的数！</source>
        <translation>Wrong recognition level, enter a number from 0 to 10!</translation>
    </message>
    <message>
        <source>定位级别输入错误，请输入一个0到10的数！</source>
        <translation>Wrong locator level, enter a number from 0 to 10!</translation>
    </message>
    <message>
        <source>最小角度输入错误，请输入一个-180到180的数！</source>
        <translation>Wrong minimum angle, enter a number from -180 to 180!</translation>
    </message>
    <message>
        <source>最大角度输入错误，请输入一个-180到180的数！</source>
        <translation>Wrong maximum angle, enter a number from -180 to 180!</translation>
    </message>
</context>
<context>
    <name>LocatorAttributeDialog</name>
    <message>
        <source>识别参数</source>
        <translation>Locator parameters</translation>
    </message>
    <message>
        <source>缩放</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>固定缩放比例</source>
        <translation>Fixed scale</translation>
    </message>
    <message>
        <source>缩放比例</source>
        <translation>Scale factor</translation>
    </message>
    <message>
        <source>最小缩放比例</source>
        <translation>Minimum scale</translation>
    </message>
    <message>
        <source>最大缩放比例</source>
        <translation>Maximum scale</translation>
    </message>
    <message>
        <source>识别</source>
        <translation>Recognition</translation>
    </message>
    <message>
        <source>识别等级</source>
        <translation>Recognition level</translation>
    </message>
    <message>
        <source>定位级别</source>
        <translation>Locator level</translation>
    </message>
    <message>
        <source>极性</source>
        <translation>Polarity</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>反向</source>
        <translation>Reversed</translation>
    </message>
    <message>
        <source>兼容</source>
        <translation>Either</translation>
    </message>
    <message>
        <source>忽略</source>
        <translation>Ignore</translation>
    </message>
    <message>
        <source>角度</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>固定角度</source>
        <translation>Fixed angle</translation>
    </message>
    <message>
        <source>最小角度</source>
        <translation>Minimum angle</translation>
    </message>
    <message>
        <source>最大角度</source>
        <translation>Maximum angle</translation>
    </message>
    <message>
        <source>默认参数</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>应用参数</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
</context>
<context>
    <name>VisionDialog</name>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>识别参数</source>
        <translation>Locator parameters</translation>
    </message>
    <message>
        <source>相机</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>点击图像移动平台</source>
        <translation>Click image to move stage</translation>
    </message>
    <message>
        <source>显示刻度尺</source>
        <translation>Show ruler</translation>
    </message>
    <message>
        <source>显示定位结果参数</source>
        <translation>Show locating results</translation>
    </message>
    <message>
        <source>相机重连</source>
        <translation>Reconnect</translation>
    </message>
    <message>
        <source>默认视图</source>
        <translation>Fit view</translation>
    </message>
    <message>
        <source>打开图片</source>
        <translation>Open image</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>到焦点位</source>
        <translation>To focus</translation>
    </message>
    <message>
        <source>到清晰位</source>
        <translation>To sharp</translation>
    </message>
    <message>
        <source>振镜到相机</source>
        <translation>Galvo to camera</translation>
    </message>
    <message>
        <source>相机到振镜</source>
        <translation>Camera to galvo</translation>
    </message>
    <message>
        <source>图像参数</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>视觉定位</source>
        <translation>Locating</translation>
    </message>
    <message>
        <source>高级参数</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>识别类型</source>
        <translation>Recognizer</translation>
    </message>
    <message>
        <source>圆</source>
        <translation>Circle</translation>
    </message>
    <message>
        <source>十字</source>
        <translation>Cross</translation>
    </message>
    <message>
        <source>模型</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>图像中心</source>
        <translation>Centre</translation>
    </message>
    <message>
        <source>L型</source>
        <translation>L shape</translation>
    </message>
    <message>
        <source>三点定圆</source>
        <translation>3 points</translation>
    </message>
    <message>
        <source>形状参数</source>
        <translation>Shape</translation>
    </message>
    <message>
        <source>直径(mm)</source>
        <translation>Diameter(mm)</translation>
    </message>
    <message>
        <source>长度(mm)</source>
        <translation>Length(mm)</translation>
    </message>
    <message>
        <source>列宽(mm)</source>
        <translation>Column width(mm)</translation>
    </message>
    <message>
        <source>行宽(mm)</source>
        <translation>Row width(mm)</translation>
    </message>
    <message>
        <source>保存图像</source>
        <translation>Save image</translation>
    </message>
    <message>
        <source>宽度(像素)</source>
        <translation>Width(px)</translation>
    </message>
    <message>
        <source>高度(像素)</source>
        <translation>Height(px)</translation>
    </message>
    <message>
        <source>拐角</source>
        <translation>Corner</translation>
    </message>
    <message>
        <source>左下</source>
        <translation>Bottom left</translation>
    </message>
    <message>
        <source>左上</source>
        <translation>Top left</translation>
    </message>
    <message>
        <source>右上</source>
        <translation>Top right</translation>
    </message>
    <message>
        <source>右下</source>
        <translation>Bottom right</translation>
    </message>
    <message>
        <source>调整半径</source>
        <translation>Adjust radius</translation>
    </message>
    <message>
        <source>重新选点</source>
        <translation>Pick again</translation>
    </message>
    <message>
        <source>容差</source>
        <translation>Toler.</translation>
    </message>
    <message>
        <source>曝光</source>
        <translation>Expos.</translation>
    </message>
    <message>
        <source>伽马</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>横</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>竖</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>光源</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>光源2</source>
        <translation>Light 2</translation>
    </message>
    <message>
        <source>   添   加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>   识   别</source>
        <translation>Recognize</translation>
    </message>
    <message>
        <source>   应   用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>   重   置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>   第一个</source>
        <translation>First</translation>
    </message>
    <message>
        <source>   前一个</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>   后一个</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>   最后一个</source>
        <translation>Last</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>理论值</source>
        <translation>Theory</translation>
    </message>
    <message>
        <source>实际值</source>
        <translation>Actual</translation>
    </message>
    <message>
        <source>模块</source>
        <translation>Mod.</translation>
    </message>
    <message>
        <source>模板</source>
        <translation>Template</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>重置识别结果</source>
        <translation>Reset results</translation>
    </message>
    <message>
        <source>图像</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>水平镜像</source>
        <translation>Mirror horizontally</translation>
    </message>
    <message>
        <source>垂直镜像</source>
        <translation>Mirror vertically</translation>
    </message>
    <message>
        <source>相机旋转角度</source>
        <translation>Camera rotation</translation>
    </message>
    <message>
        <source>Mark点定位</source>
        <translation>Mark locating</translation>
    </message>
    <message>
        <source>周边搜索</source>
        <translation>Search around</translation>
    </message>
    <message>
        <source>搜索半径(mm)</source>
        <translation>Search radius(mm)</translation>
    </message>
    <message>
        <source>精准定位</source>
        <translation>Precise locating</translation>
    </message>
    <message>
        <source>精准定位允差(mm)</source>
        <translation>Precise allowance(mm)</translation>
    </message>
    <message>
        <source>识别失败换模型识别</source>
        <translation>Retry with other models</translation>
    </message>
    <message>
        <source>识别延时(ms)</source>
        <translation>Recognition delay(ms)</translation>
    </message>
    <message>
        <source>最长识别时间(ms)</source>
        <translation>Longest recognition(ms)</translation>
    </message>
    <message>
        <source>创建模型</source>
        <translation>Create model</translation>
    </message>
    <message>
        <source>视觉工具集</source>
        <translation>Vision tool kit</translation>
    </message>
</context>
<context>
    <name>BuildModel</name>
    <message>
        <source>至少保留一条轮廓!</source>
        <translation>Keep at least one contour!</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>构建</source>
        <translation>Build</translation>
    </message>
    <message>
        <source>定位点</source>
        <translation>Origin</translation>
    </message>
    <message>
        <source>参照点</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>轮廓列表</source>
        <translation>Contours</translation>
    </message>
    <message>
        <source>直线查找</source>
        <translation>Line search</translation>
    </message>
    <message>
        <source>是否启用辅助定位</source>
        <translation>Use reference points for locating?</translation>
    </message>
    <message>
        <source>没有轮廓!</source>
        <translation>No contours!</translation>
    </message>
    <message>
        <source>没有轮廓或没有选中!</source>
        <translation>No contours, or none selected!</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>模型文件保存失败</source>
        <translation>The model file was not saved</translation>
    </message>
    <message>
        <source>No Contours!</source>
        <translation>No Contours!</translation>
    </message>
    <message>
        <source>框选区域内没有清晰的轮廓，模型可能识别不到，是否仍然保存？</source>
        <translation>The framed area holds no clear outline; the model may never be found. Save it anyway?</translation>
    </message>
</context>
<context>
    <name>VisionToolKits</name>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Execute</translation>
    </message>
    <message>
        <source>识别点</source>
        <translation>Origin</translation>
    </message>
    <message>
        <source>参照点</source>
        <translation>Reference</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>低</source>
        <translation>Low</translation>
    </message>
    <message>
        <source>正常</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>高</source>
        <translation>High</translation>
    </message>
    <message>
        <source>视觉工具集</source>
        <translation>Vision tool kit</translation>
    </message>
    <message>
        <source>定位失败!</source>
        <translation>Locating failed!</translation>
    </message>
    <message>
        <source>没有图像，不能执行!</source>
        <translation>No picture, nothing to execute!</translation>
    </message>
</context>
<context>
    <name>GalvoCaliDialog</name>
    <message>
        <source>振镜校正</source>
        <translation>Galvo calibration</translation>
    </message>
    <message>
        <source>测试点</source>
        <translation>Test points</translation>
    </message>
    <message>
        <source>阵列:</source>
        <translation>Grid:</translation>
    </message>
    <message>
        <source>振镜范围:</source>
        <translation>Field size:</translation>
    </message>
    <message>
        <source>图形尺寸:</source>
        <translation>Shape size:</translation>
    </message>
    <message>
        <source>允许偏差:</source>
        <translation>Tolerance:</translation>
    </message>
    <message>
        <source>测试图形</source>
        <translation>Test shape</translation>
    </message>
    <message>
        <source>圆</source>
        <translation>Circle</translation>
    </message>
    <message>
        <source>十字</source>
        <translation>Cross</translation>
    </message>
    <message>
        <source>实心圆</source>
        <translation>Filled circle</translation>
    </message>
    <message>
        <source>选项</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>自动校正</source>
        <translation>Automatic correction</translation>
    </message>
    <message>
        <source>以相对零点为基准</source>
        <translation>Relative zero as base</translation>
    </message>
    <message>
        <source>跳过扫描</source>
        <translation>Skip marking</translation>
    </message>
    <message>
        <source>标刻参数</source>
        <translation>Marking</translation>
    </message>
    <message>
        <source>速度(mm/s):</source>
        <translation>Speed(mm/s):</translation>
    </message>
    <message>
        <source>频率(kHz):</source>
        <translation>Frequency(kHz):</translation>
    </message>
    <message>
        <source>功率(%):</source>
        <translation>Power(%):</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Execute</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>移到选择项</source>
        <translation>Move to selection</translation>
    </message>
    <message>
        <source>识别</source>
        <translation>Recognize</translation>
    </message>
    <message>
        <source>相机</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>生成校正文件</source>
        <translation>Generate correction file</translation>
    </message>
    <message>
        <source>应用新生成校正文件</source>
        <translation>Apply the new file</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>理论坐标</source>
        <translation>Theory</translation>
    </message>
    <message>
        <source>实际坐标</source>
        <translation>Actual</translation>
    </message>
    <message>
        <source>偏移量</source>
        <translation>Offset</translation>
    </message>
</context>
<context>
    <name>CGalvoCalib</name>
    <message>
        <source>设备连接已断开,振镜校正结束</source>
        <translation>Device connection lost, galvo calibration ended</translation>
    </message>
    <message>
        <source>测试点太多,最大值 = %1</source>
        <translation>Too many test points, maximum = %1</translation>
    </message>
    <message>
        <source>正在执行振镜校正</source>
        <translation>Galvo calibration in progress</translation>
    </message>
    <message>
        <source>启动振镜校正</source>
        <translation>Galvo calibration started</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>识别失败，超时退出！</source>
        <translation>Recognition failed: time-out!</translation>
    </message>
    <message>
        <source>没有选中的项目</source>
        <translation>No item selected</translation>
    </message>
    <message>
        <source>识别失败: No.[%1]</source>
        <translation>Recognition failed: No.[%1]</translation>
    </message>
    <message>
        <source>写入参数到振镜...</source>
        <translation>Writing parameters to the galvo...</translation>
    </message>
    <message>
        <source>产生代码列表...</source>
        <translation>Generating the code list...</translation>
    </message>
    <message>
        <source>标刻测试点...</source>
        <translation>Marking test points...</translation>
    </message>
    <message>
        <source>启动图像识别...</source>
        <translation>Starting image recognition...</translation>
    </message>
    <message>
        <source>移动Z轴到CCD清晰位置...</source>
        <translation>Moving Z to the camera's sharp height...</translation>
    </message>
    <message>
        <source>错误[No.%1]:自动识别失败,尝试手动识别...</source>
        <translation>Error [No.%1]: automatic recognition failed, try by hand...</translation>
    </message>
    <message>
        <source>超过设定偏差的数量：%1</source>
        <translation>Points above the tolerance: %1</translation>
    </message>
    <message>
        <source>振镜扫描完成</source>
        <translation>Galvo scan finished</translation>
    </message>
    <message>
        <source>振镜扫描失败,出错个数：%1</source>
        <translation>Galvo scan failed, errors: %1</translation>
    </message>
    <message>
        <source>已经生成过新的校正文件，不能重复生成</source>
        <translation>A new correction file was already generated; it cannot be generated again</translation>
    </message>
    <message>
        <source>振镜校正文件加载失败，不能生成！</source>
        <translation>The correction file did not load: nothing generated!</translation>
    </message>
    <message>
        <source>数据不存在,不能生成数据</source>
        <translation>Data missing: nothing generated</translation>
    </message>
    <message>
        <source>生成新校正文件：</source>
        <translation>New correction file: </translation>
    </message>
    <message>
        <source>应用振镜校正文件：</source>
        <translation>Galvo correction file applied: </translation>
    </message>
    <message>
        <source>振镜校正超出平台范围：%1需移到(%2, %3)，平台范围%4，校正未开始</source>
        <translation>Galvo calibration leaves the platform range: %1 would need (%2, %3), range %4; calibration not started</translation>
    </message>
    <message>
        <source>振镜中心</source>
        <translation>the field centre</translation>
    </message>
    <message>
        <source>第%1个点</source>
        <translation>point %1</translation>
    </message>
    <message>
        <source>第%1遍</source>
        <translation>pass %1, </translation>
    </message>
</context>
<context>
    <name>KCreateModel</name>
    <message>
        <source>创建模型</source>
        <translation>Create model</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>框选范围</source>
        <translation>Frame range</translation>
    </message>
    <message>
        <source>擦除轮廓</source>
        <translation>Erase outline</translation>
    </message>
    <message>
        <source>还原轮廓</source>
        <translation>Restore outline</translation>
    </message>
    <message>
        <source>设置识别点</source>
        <translation>Set recognition point</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>没有轮廓</source>
        <translation>No outline</translation>
    </message>
    <message>
        <source>确定放弃创建吗</source>
        <translation>Discard this model?</translation>
    </message>
</context>
<context>
    <name>CutTestDialog</name>
    <message>
        <source>循环切割</source>
        <translation>Cut test</translation>
    </message>
    <message>
        <source>次数</source>
        <translation>Runs</translation>
    </message>
    <message>
        <source>间隔(ms)</source>
        <translation>Interval(ms)</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>DrawDataDialog</name>
    <message>
        <source>参数作图</source>
        <translation>Draw by values</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Line</translation>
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
        <source>矩形</source>
        <translation>Rectangle</translation>
    </message>
    <message>
        <source>正多边形</source>
        <translation>Regular polygon</translation>
    </message>
    <message>
        <source>块模式下不可编辑！</source>
        <translation>Cannot edit in block mode!</translation>
    </message>
</context>
<context>
    <name>LayerCurseEditor</name>
    <message>
        <source>图层%1</source>
        <translation>Layer %1</translation>
    </message>
    <message>
        <source>功率曲线</source>
        <translation>Power curve</translation>
    </message>
    <message>
        <source>频率曲线</source>
        <translation>Frequency curve</translation>
    </message>
    <message>
        <source>按百分比显示</source>
        <translation>Show in percent</translation>
    </message>
    <message>
        <source>阶梯</source>
        <translation>Steps</translation>
    </message>
    <message>
        <source>直线</source>
        <translation>Lines</translation>
    </message>
    <message>
        <source>曲线</source>
        <translation>Spline</translation>
    </message>
    <message>
        <source>添加点</source>
        <translation>Add point</translation>
    </message>
    <message>
        <source>删除点</source>
        <translation>Delete point</translation>
    </message>
    <message>
        <source>清除曲线</source>
        <translation>Reset curve</translation>
    </message>
    <message>
        <source>曲线文件</source>
        <translation>Curve files</translation>
    </message>
    <message>
        <source>导入本层曲线</source>
        <translation>Import layer curves</translation>
    </message>
    <message>
        <source>导出本层曲线</source>
        <translation>Export layer curves</translation>
    </message>
    <message>
        <source>读取所有图层曲线</source>
        <translation>Load all curves</translation>
    </message>
    <message>
        <source>保存所有图层曲线</source>
        <translation>Save all curves</translation>
    </message>
</context>
<context>
    <name>MainView</name>
    <message>
        <source>尺寸和中心</source>
        <translation>Size and centre</translation>
    </message>
    <message>
        <source>参数作图</source>
        <translation>Draw by values</translation>
    </message>
    <message>
        <source>中心为零点</source>
        <translation>Centre as zero</translation>
    </message>
    <message>
        <source>左上角为零点</source>
        <translation>Top left as zero</translation>
    </message>
    <message>
        <source>左下角为零点</source>
        <translation>Bottom left as zero</translation>
    </message>
    <message>
        <source>右上角为零点</source>
        <translation>Top right as zero</translation>
    </message>
    <message>
        <source>右下角为零点</source>
        <translation>Bottom right as zero</translation>
    </message>
    <message>
        <source>旋转90度</source>
        <translation>Rotate 90°</translation>
    </message>
    <message>
        <source>旋转180度</source>
        <translation>Rotate 180°</translation>
    </message>
    <message>
        <source>旋转270度</source>
        <translation>Rotate 270°</translation>
    </message>
    <message>
        <source>旋转任意值</source>
        <translation>Rotate by any angle</translation>
    </message>
    <message>
        <source>顶点反序</source>
        <translation>Reverse vertices</translation>
    </message>
    <message>
        <source>显示块编号</source>
        <translation>Show block numbers</translation>
    </message>
    <message>
        <source>显示范围</source>
        <translation>Show range</translation>
    </message>
    <message>
        <source>切割预览</source>
        <translation>Cut preview</translation>
    </message>
    <message>
        <source>删除预览</source>
        <translation>Remove preview</translation>
    </message>
    <message>
        <source>激光移到这里</source>
        <translation>Move laser here</translation>
    </message>
    <message>
        <source>相机移到这里</source>
        <translation>Move camera here</translation>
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
        <source>直线</source>
        <translation>Straight</translation>
    </message>
    <message>
        <source>圆弧</source>
        <translation>Arc</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>全部重排</source>
        <translation>Reorder all</translation>
    </message>
    <message>
        <source>结束排序</source>
        <translation>End ordering</translation>
    </message>
    <message>
        <source>修改图形起点成功</source>
        <translation>Start point changed</translation>
    </message>
    <message>
        <source>修改图形起点失败，请确保指定起始点位置在图形上</source>
        <translation>Changing the start point failed; pick the start position on the figure</translation>
    </message>
</context>
<context>
    <name>KBasicButton</name>
    <message>
        <source>测试</source>
        <translation>Test</translation>
    </message>
</context>
<context>
    <name>LASER_AIO_DSH355</name>
    <message>
        <source>激光器没有接收到数据！</source>
        <translation>The laser received no data!</translation>
    </message>
</context>
<context>
    <name>MccBinding</name>
    <message>
        <source>Pelcard.dll加载失败 </source>
        <translation>Pelcard.dll could not be loaded </translation>
    </message>
</context>
<context>
    <name>PendingControl</name>
    <message>
        <source>此功能尚未提供</source>
        <translation>Not available yet</translation>
    </message>
</context>
<context>
    <name>MainViewMath</name>
    <message>
        <source>请指定下一点</source>
        <translation>Pick the next point</translation>
    </message>
    <message>
        <source>请指定圆上的一点</source>
        <translation>Pick a point on the circle</translation>
    </message>
    <message>
        <source>请指定终点</source>
        <translation>Pick the end point</translation>
    </message>
    <message>
        <source>请指定对角</source>
        <translation>Pick the opposite corner</translation>
    </message>
    <message>
        <source>请指定起点</source>
        <translation>Pick the start point</translation>
    </message>
    <message>
        <source>请指定X轴长</source>
        <translation>Pick the X semi-axis</translation>
    </message>
    <message>
        <source>请指定Y轴长</source>
        <translation>Pick the Y semi-axis</translation>
    </message>
    <message>
        <source>测量长度:%1 横距:%2 竖距:%3</source>
        <translation>Measured length: %1 horizontal: %2 vertical: %3</translation>
    </message>
    <message>
        <source>尺寸：%1 , %2  中心：%3 , %4</source>
        <translation>Size: %1 , %2  Centre: %3 , %4</translation>
    </message>
</context>
<context>
    <name>AxisJogRow</name>
    <message>
        <source>%1轴往正方向移动</source>
        <translation>Axis %1 moves in the positive direction</translation>
    </message>
    <message>
        <source>%1轴往负方向移动</source>
        <translation>Axis %1 moves in the negative direction</translation>
    </message>
</context>
<context>
    <name>CArrayProcess</name>
    <message>
        <source>平台新零点：X=%1,Y=%2</source>
        <translation>New platform zero: X=%1, Y=%2</translation>
    </message>
</context>
<context>
    <name>CCapTaskMgr</name>
    <message>
        <source>激光头%1：实际功率：%2,参考功率：%3,差值：%4</source>
        <translation>Laser head %1: measured power %2, reference %3, difference %4</translation>
    </message>
    <message>
        <source>功率补偿PowerPercent %1  Num =%2</source>
        <translation>Power compensation: power %1 %, step %2</translation>
    </message>
    <message>
        <source>实际功率：%1 参考功率：%2 偏差值：%3</source>
        <translation>Measured power %1, reference %2, deviation %3</translation>
    </message>
    <message>
        <source>居中偏移量为%1</source>
        <translation>Centring offset %1</translation>
    </message>
</context>
<context>
    <name>CCoilCutHeadWorker</name>
    <message>
        <source>切割头%1第%2刀裁切长度%3</source>
        <translation>Cut head %1, cut %2: length %3</translation>
    </message>
    <message>
        <source>切割头1尾料第%1 长度%2</source>
        <translation>Cut head 1, tail piece %1: length %2</translation>
    </message>
    <message>
        <source>切割头2尾料第%1 长度%2</source>
        <translation>Cut head 2, tail piece %1: length %2</translation>
    </message>
</context>
<context>
    <name>CDataModelManger</name>
    <message>
        <source>切割孔使用邻近排序</source>
        <translation>Holes ordered by nearest neighbour</translation>
    </message>
    <message>
        <source>切割孔使用左到右排序</source>
        <translation>Holes ordered from left to right</translation>
    </message>
    <message>
        <source>切割孔使用右到左排序</source>
        <translation>Holes ordered from right to left</translation>
    </message>
    <message>
        <source>切割孔使用上到下排序</source>
        <translation>Holes ordered from top to bottom</translation>
    </message>
    <message>
        <source>切割孔使用下到上排序</source>
        <translation>Holes ordered from bottom to top</translation>
    </message>
    <message>
        <source>切割孔使用内到外排序</source>
        <translation>Holes ordered from inside out</translation>
    </message>
    <message>
        <source>切割孔使用外到内排序</source>
        <translation>Holes ordered from outside in</translation>
    </message>
    <message>
        <source>切割孔使用小到大排序</source>
        <translation>Holes ordered from small to large</translation>
    </message>
    <message>
        <source>切割孔使用大到小排序</source>
        <translation>Holes ordered from large to small</translation>
    </message>
    <message>
        <source>块数据无效，已忽略%1项</source>
        <translation>Invalid block data: %1 entries ignored</translation>
    </message>
</context>
<context>
    <name>CFreeSplitBlock</name>
    <message>
        <source>分块总数:%1</source>
        <translation>Blocks in total: %1</translation>
    </message>
</context>
<context>
    <name>CGalvoCalib</name>
    <message>
        <source>最大偏差：X(%1)=%2,Y(%3)=%4</source>
        <translation>Largest deviation: X(%1)=%2, Y(%3)=%4</translation>
    </message>
</context>
<context>
    <name>CGalvoCorTable</name>
    <message>
        <source>振镜校正文件加载失败！</source>
        <translation>The galvo correction file did not load!</translation>
    </message>
    <message>
        <source>文件加载失败！</source>
        <translation> could not be loaded! </translation>
    </message>
    <message>
        <source>文件写入失败！</source>
        <translation> could not be written! </translation>
    </message>
</context>
<context>
    <name>CMarkLocatorAction</name>
    <message>
        <source>第%1个块同步定位切割识别结果: 平移量: X = %2, Y = %3, 旋转角度: %4</source>
        <translation>Block %1 located while cutting: shift X = %2, Y = %3, rotation %4</translation>
    </message>
    <message>
        <source>旋转角度:%1</source>
        <translation>Rotation: %1</translation>
    </message>
    <message>
        <source>模块%1-&gt;理论值:(%2,%3)-&gt;实际值:(%4,%5)</source>
        <translation>Module %1 -&gt; theory (%2,%3) -&gt; actual (%4,%5)</translation>
    </message>
    <message>
        <source>平台1单点定位结果偏差(%1)超过最大允许值(%2)</source>
        <translation>Platform 1: the single-mark deviation (%1) exceeds the allowed maximum (%2)</translation>
    </message>
    <message>
        <source>平台2单点定位结果偏差(%1)超过最大允许值(%2)</source>
        <translation>Platform 2: the single-mark deviation (%1) exceeds the allowed maximum (%2)</translation>
    </message>
</context>
<context>
    <name>CameraBufferCheck</name>
    <message>
        <source>相机图像尺寸不符：%1x%2，缓冲区%3字节</source>
        <translation>Camera image size mismatch: %1x%2, buffer %3 bytes</translation>
    </message>
</context>
<context>
    <name>CutHeadFocusDebug</name>
    <message>
        <source>电机速度参数无效：motorSpeedZ</source>
        <translation>Invalid motor speed: motorSpeedZ</translation>
    </message>
</context>
<context>
    <name>DualPlatAutoProcess</name>
    <message>
        <source>平台1新零点：X=%1,Y=%2</source>
        <translation>Platform 1 new zero: X=%1, Y=%2</translation>
    </message>
    <message>
        <source>平台2新零点：X=%1,Y=%2</source>
        <translation>Platform 2 new zero: X=%1, Y=%2</translation>
    </message>
    <message>
        <source>平台1原零点：X=%1,Y=%2</source>
        <translation>Platform 1 original zero: X=%1, Y=%2</translation>
    </message>
    <message>
        <source>平台2原零点：X=%1,Y=%2</source>
        <translation>Platform 2 original zero: X=%1, Y=%2</translation>
    </message>
    <message>
        <source>平台1上料完成</source>
        <translation>Platform 1 loaded</translation>
    </message>
    <message>
        <source>平台2上料完成</source>
        <translation>Platform 2 loaded</translation>
    </message>
    <message>
        <source>平台1到定位点位置</source>
        <translation>Platform 1 at the locating position</translation>
    </message>
    <message>
        <source>平台2到定位点位置</source>
        <translation>Platform 2 at the locating position</translation>
    </message>
    <message>
        <source>平台1开始切割</source>
        <translation>Platform 1 cut started</translation>
    </message>
    <message>
        <source>平台2开始切割</source>
        <translation>Platform 2 cut started</translation>
    </message>
    <message>
        <source>平台1到下料位置</source>
        <translation>Platform 1 at the unloading position</translation>
    </message>
    <message>
        <source>平台2到下料位置</source>
        <translation>Platform 2 at the unloading position</translation>
    </message>
    <message>
        <source>平台1下料完成</source>
        <translation>Platform 1 unloaded</translation>
    </message>
    <message>
        <source>平台2下料完成</source>
        <translation>Platform 2 unloaded</translation>
    </message>
    <message>
        <source>平台1到上料位置</source>
        <translation>Platform 1 at the loading position</translation>
    </message>
    <message>
        <source>平台2到上料位置</source>
        <translation>Platform 2 at the loading position</translation>
    </message>
    <message>
        <source>平台1进入自动化循环</source>
        <translation>Platform 1 entered the automatic cycle</translation>
    </message>
    <message>
        <source>平台2进入自动化循环</source>
        <translation>Platform 2 entered the automatic cycle</translation>
    </message>
    <message>
        <source>平台1开始定位</source>
        <translation>Platform 1 locating started</translation>
    </message>
    <message>
        <source>平台2开始定位</source>
        <translation>Platform 2 locating started</translation>
    </message>
    <message>
        <source>平台1定位完成</source>
        <translation>Platform 1 located</translation>
    </message>
    <message>
        <source>平台2定位完成</source>
        <translation>Platform 2 located</translation>
    </message>
    <message>
        <source>平台1定位失败，移到下料位</source>
        <translation>Platform 1 locating failed: moving to the unloading position</translation>
    </message>
    <message>
        <source>平台2定位失败，移到下料位</source>
        <translation>Platform 2 locating failed: moving to the unloading position</translation>
    </message>
</context>
<context>
    <name>KActionDispatch</name>
    <message>
        <source>选择小于%1</source>
        <translation>Select smaller than %1</translation>
    </message>
</context>
<context>
    <name>KAdapterHS</name>
    <message>
        <source>视觉参数不合法!</source>
        <translation>The vision parameters are invalid!</translation>
    </message>
    <message>
        <source>模型尺寸不能为0!</source>
        <translation>The model size cannot be 0!</translation>
    </message>
</context>
<context>
    <name>KAdapterHik</name>
    <message>
        <source>加载MVCameraControl.dll失败</source>
        <translation>Loading MVCameraControl.dll failed</translation>
    </message>
    <message>
        <source>MVCameraControl.dll缺少%1</source>
        <translation>MVCameraControl.dll lacks %1</translation>
    </message>
    <message>
        <source>号相机取图失败！错误代码:</source>
        <translation>camera: grab failed! Error code:</translation>
    </message>
</context>
<context>
    <name>KCurseDataModel</name>
    <message>
        <source>点数过多，最多256个点 </source>
        <translation>Too many points: 256 at most </translation>
    </message>
    <message>
        <source>间距太小，无法插入 </source>
        <translation>The points are too close: nothing inserted </translation>
    </message>
</context>
<context>
    <name>KCutPath</name>
    <message>
        <source>补偿失败</source>
        <translation>Compensation failed</translation>
    </message>
</context>
<context>
    <name>KImagingCamera</name>
    <message>
        <source>初始化ImagingCamera驱动库失败！</source>
        <translation>Initialising the ImagingCamera driver library failed!</translation>
    </message>
    <message>
        <source>没有找到相机！</source>
        <translation>No camera found!</translation>
    </message>
    <message>
        <source>[ICLIB_OPEN]相机索引[%1]超出范围[%2-%3]！</source>
        <translation>[ICLIB_OPEN]Camera index [%1] outside [%2-%3]!</translation>
    </message>
    <message>
        <source>打开相机[%1]失败！</source>
        <translation>Opening camera [%1] failed!</translation>
    </message>
    <message>
        <source>[ICLIB_OPEN]没有找到相机[%1]的视频参数！</source>
        <translation>[ICLIB_OPEN]No video settings found for camera [%1]!</translation>
    </message>
    <message>
        <source>[ICLIB_OPEN]相机[%1]开启现场模式失败！</source>
        <translation>[ICLIB_OPEN]Camera [%1] did not start its live mode!</translation>
    </message>
    <message>
        <source>[ICLIB_OPEN]设置相机[%1]的视频格式为[%2]失败！</source>
        <translation>[ICLIB_OPEN]Setting the video format of camera [%1] to [%2] failed!</translation>
    </message>
    <message>
        <source>[ICLIB_OPEN]相机[%1]没有匹配[%2]的视频格式！</source>
        <translation>[ICLIB_OPEN]Camera [%1] has no video format matching [%2]!</translation>
    </message>
    <message>
        <source>取图出错：[%1]</source>
        <translation>Grab error: [%1]</translation>
    </message>
</context>
<context>
    <name>KSkippedRecords</name>
    <message>
        <source>尺寸标注</source>
        <translation>dimension</translation>
    </message>
    <message>
        <source>图案填充</source>
        <translation>hatch</translation>
    </message>
    <message>
        <source>二维填充</source>
        <translation>2D solid</translation>
    </message>
    <message>
        <source>宽线</source>
        <translation>trace</translation>
    </message>
    <message>
        <source>三维面</source>
        <translation>3D face</translation>
    </message>
    <message>
        <source>引线</source>
        <translation>leader</translation>
    </message>
    <message>
        <source>多重引线</source>
        <translation>multileader</translation>
    </message>
    <message>
        <source>光栅图像</source>
        <translation>raster image</translation>
    </message>
    <message>
        <source>射线</source>
        <translation>ray</translation>
    </message>
    <message>
        <source>构造线</source>
        <translation>construction line</translation>
    </message>
    <message>
        <source>视口</source>
        <translation>viewport</translation>
    </message>
    <message>
        <source>属性定义</source>
        <translation>attribute definition</translation>
    </message>
    <message>
        <source>属性</source>
        <translation>attribute</translation>
    </message>
    <message>
        <source>形</source>
        <translation>shape</translation>
    </message>
    <message>
        <source>多线</source>
        <translation>multiline</translation>
    </message>
    <message>
        <source>面域</source>
        <translation>region</translation>
    </message>
    <message>
        <source>三维实体</source>
        <translation>3D solid</translation>
    </message>
    <message>
        <source>实体</source>
        <translation>body</translation>
    </message>
    <message>
        <source>区域覆盖</source>
        <translation>wipeout</translation>
    </message>
    <message>
        <source>公差</source>
        <translation>tolerance</translation>
    </message>
    <message>
        <source>表格</source>
        <translation>table</translation>
    </message>
    <message>
        <source>OLE对象</source>
        <translation>OLE object</translation>
    </message>
    <message>
        <source>网格</source>
        <translation>mesh</translation>
    </message>
    <message>
        <source>曲面</source>
        <translation>surface</translation>
    </message>
    <message>
        <source>螺旋</source>
        <translation>helix</translation>
    </message>
    <message>
        <source>参考底图</source>
        <translation>underlay</translation>
    </message>
    <message>
        <source>%1个%2</source>
        <translation>%1 × %2</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
</context>
<context>
    <name>KVisionView</name>
    <message>
        <source>等待线程释放视觉识别失败</source>
        <translation>Recognition failed: the vision thread was not released in time</translation>
    </message>
</context>
<context>
    <name>MainLeft</name>
    <message>
        <source>进入手动排序模式</source>
        <translation>Entered manual ordering mode</translation>
    </message>
</context>
<context>
    <name>VisionToolKits</name>
    <message>
        <source>导出成功!</source>
        <translation>Exported!</translation>
    </message>
</context>
</TS>
