<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en">
<context>
    <name>DataGrid</name>
    <message>
        <source>Clear the filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Switch the filter on or off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drag a column header here to group by that column</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GridColumnChooser</name>
    <message>
        <source>Customize</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GridConditionDialog</name>
    <message>
        <source>Custom Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>equals</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>does not equal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>contains</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show rows where %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GridFilterPopup</name>
    <message>
        <source>(Blanks)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TaskHistory</name>
    <message>
        <source>Modified by %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Task added by %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Task restored by %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
