<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>ChartCanvas</name>
    <message>
        <source>图表组件 %1 无法加载：%2</source>
        <translation>The chart component %1 could not be loaded: %2</translation>
    </message>
</context>
</TS>
