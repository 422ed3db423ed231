<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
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
</TS>
