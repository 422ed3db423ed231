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
</TS>
