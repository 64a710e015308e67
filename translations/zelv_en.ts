<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AboutDialog</name>
    <message>
        <source>关于 QDV-2型自动粘度测定仪</source>
        <translation>About the QDV-2 automatic viscometer</translation>
    </message>
    <message>
        <source>QDV-2型自动粘度测定仪 %1 版</source>
        <translation>QDV-2 automatic viscometer, version %1</translation>
    </message>
    <message>
        <source>构建日期：%1</source>
        <translation>Built on %1</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>ChartCanvas</name>
    <message>
        <source>图表组件 %1 无法加载：%2</source>
        <translation>The chart component %1 could not be loaded: %2</translation>
    </message>
</context>
<context>
    <name>CheckLimitsDialog</name>
    <message>
        <source>检验限值</source>
        <translation>Check limits</translation>
    </message>
    <message>
        <source>各测定方法</source>
        <translation>Measuring methods</translation>
    </message>
    <message>
        <source>重复性限 ±s</source>
        <translation>Repeatability limit ±s</translation>
    </message>
    <message>
        <source>相对粘度 ≥</source>
        <translation>Relative viscosity ≥</translation>
    </message>
    <message>
        <source>相对粘度 &lt;</source>
        <translation>Relative viscosity &lt;</translation>
    </message>
    <message>
        <source> 小时</source>
        <translation> h</translation>
    </message>
    <message>
        <source>空白时间有效期:</source>
        <translation>Blank time valid for:</translation>
    </message>
    <message>
        <source>质控样品</source>
        <translation>Control samples</translation>
    </message>
    <message>
        <source>样品号</source>
        <translation>Sample no.</translation>
    </message>
    <message>
        <source>标准值</source>
        <translation>Reference value</translation>
    </message>
    <message>
        <source>允差 ±</source>
        <translation>Tolerance ±</translation>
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
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>重复性限须为大于0的数!</source>
        <translation>The repeatability limit must be a number greater than 0!</translation>
    </message>
    <message>
        <source>相对粘度下限须为数字或留空!</source>
        <translation>The lower relative viscosity limit must be a number or empty!</translation>
    </message>
    <message>
        <source>相对粘度上限须为数字或留空!</source>
        <translation>The upper relative viscosity limit must be a number or empty!</translation>
    </message>
    <message>
        <source>相对粘度上限须大于下限!</source>
        <translation>The upper relative viscosity limit must be greater than the lower one!</translation>
    </message>
    <message>
        <source>质控样品号不能为空!</source>
        <translation>The control sample number must not be empty!</translation>
    </message>
    <message>
        <source>标准值须为数字!</source>
        <translation>The reference value must be a number!</translation>
    </message>
    <message>
        <source>允差须为不小于0的数!</source>
        <translation>The tolerance must be a number not less than 0!</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>QDV2出错</source>
        <translation>QDV2 error</translation>
    </message>
    <message>
        <source>出错：串口连接中断!
正在进行的测定已停止；串口恢复后自动重新连接仪器。</source>
        <translation>Error: serial line lost!
The runs under way have stopped; the station reconnects to the instrument once the serial line is back.</translation>
    </message>
    <message>
        <source>单元 %1 正在测定。

退出将停止这些测定，测定记录为已停止。
是否停止测定并退出？</source>
        <translation>Unit %1 is running a test.

Exiting stops these tests and records them as stopped.
Stop the tests and exit?</translation>
    </message>
    <message>
        <source>、</source>
        <comment>between unit numbers</comment>
        <translation>, </translation>
    </message>
    <message>
        <source>国标1:1</source>
        <translation>GB 1:1</translation>
    </message>
    <message>
        <source>涤纶2:3</source>
        <translation>Polyester 2:3</translation>
    </message>
    <message>
        <source>邻二氯苯</source>
        <translation>o-Dichlorobenzene</translation>
    </message>
    <message>
        <source>聚氯乙烯</source>
        <translation>PVC</translation>
    </message>
    <message>
        <source>协议跟踪文件写入失败，已停止写入：%1</source>
        <translation>Writing the protocol trace file failed; writing has stopped: %1</translation>
    </message>
    <message>
        <source>无法打开协议跟踪文件 %1：%2</source>
        <translation>Cannot open the protocol trace file %1: %2</translation>
    </message>
    <message>
        <source>串口初始化出错!</source>
        <translation>Error initialising the serial port!</translation>
    </message>
    <message>
        <source>出错：通讯失败!</source>
        <translation>Error: communication failed!</translation>
    </message>
    <message>
        <source>串口连接中断，正在重新打开…</source>
        <translation>Serial line lost, reopening…</translation>
    </message>
    <message>
        <source>%1 个结果等待存入结果库</source>
        <translation>%1 results waiting for the results store</translation>
    </message>
    <message>
        <source>结果库</source>
        <translation>Results store</translation>
    </message>
    <message>
        <source>结果库暂时无法连接：%1

测定照常进行，报告文件照常写出；结果暂存在本机，结果库恢复后自动送出。</source>
        <translation>The results store cannot be reached for now: %1

Tests go on and report files are written as usual; the results are kept on this computer and sent once the results store is back.</translation>
    </message>
    <message>
        <source>结果无法暂存到本机（%1）。报告文件照常写出；请检查磁盘空间和目录权限。</source>
        <translation>The results cannot be kept on this computer (%1). Report files are written as usual; check the disk space and the folder permissions.</translation>
    </message>
    <message>
        <source>%1 个结果等待写入LIMS目录</source>
        <translation>%1 results waiting for the LIMS folder</translation>
    </message>
    <message>
        <source>LIMS目录</source>
        <translation>LIMS folder</translation>
    </message>
    <message>
        <source>结果文件无法写入LIMS目录：%1

结果已暂存在本机，每30秒重试一次，写入后自动补齐。请检查LIMS目录是否存在、是否可写、磁盘是否已满。</source>
        <translation>Result files cannot be written to the LIMS folder: %1

The results are kept on this computer and tried again every 30 seconds; the missing files are written once it works. Check that the LIMS folder exists and is writable and that the disk is not full.</translation>
    </message>
    <message>
        <source>结果库中已找不到本机记录过的最新一条结果（第 %1 条）：历史记录可能已被整批删除或替换。</source>
        <translation>The results store no longer holds the latest result this station recorded (record %1): the history may have been deleted or replaced wholesale.</translation>
    </message>
    <message>
        <source>结果库现在只有 %1 条记录，本机曾见过 %2 条：有记录被删除。</source>
        <translation>The results store now holds only %1 records, where this station has seen %2: records have been deleted.</translation>
    </message>
    <message>
        <source>

结果库：%1
请立即通知实验室负责人，并用 zelv-results verify 检查结果库。新的结果照常记录。</source>
        <translation>

Results store: %1
Tell the head of the laboratory at once, and check the results store with zelv-results verify. New results are recorded as usual.</translation>
    </message>
    <message>
        <source>QDV-2 型自动粘度测定仪:COM%1</source>
        <translation>QDV-2 automatic viscometer: COM%1</translation>
    </message>
    <message>
        <source>新建</source>
        <translation>New</translation>
    </message>
    <message>
        <source>打开(&amp;O)...	Ctrl+O</source>
        <translation>&amp;Open...	Ctrl+O</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>剪切</source>
        <translation>Cut</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>粘贴</source>
        <translation>Paste</translation>
    </message>
    <message>
        <source>撤消</source>
        <translation>Undo</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>下一窗格</source>
        <translation>Next pane</translation>
    </message>
    <message>
        <source>前一窗格</source>
        <translation>Previous pane</translation>
    </message>
    <message>
        <source>工具栏(&amp;T)</source>
        <translation>&amp;Toolbar</translation>
    </message>
    <message>
        <source>状态栏(&amp;S)</source>
        <translation>&amp;Status bar</translation>
    </message>
    <message>
        <source>切换操作员(&amp;W)...</source>
        <translation>S&amp;witch operator...</translation>
    </message>
    <message>
        <source>退出(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>关于 ZELV(&amp;A)...</source>
        <translation>&amp;About ZELV...</translation>
    </message>
    <message>
        <source>帮助文件(&amp;H)</source>
        <translation>&amp;Help file</translation>
    </message>
    <message>
        <source>协议跟踪(&amp;T)...</source>
        <translation>Protocol &amp;trace...</translation>
    </message>
    <message>
        <source>串口参数(&amp;C)</source>
        <translation>&amp;COM port settings</translation>
    </message>
    <message>
        <source>删除粘度管号(&amp;D)</source>
        <translation>&amp;Delete tube numbers</translation>
    </message>
    <message>
        <source>层叠(&amp;C)</source>
        <translation>&amp;Cascade</translation>
    </message>
    <message>
        <source>平铺(&amp;T)</source>
        <translation>&amp;Tile</translation>
    </message>
    <message>
        <source>排列图标(&amp;A)</source>
        <translation>&amp;Arrange icons</translation>
    </message>
    <message>
        <source>文件(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>查看(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>结果查询(&amp;R)...</source>
        <translation>&amp;Results...</translation>
    </message>
    <message>
        <source>审计记录(&amp;A)...</source>
        <translation>&amp;Audit trail...</translation>
    </message>
    <message>
        <source>帮助(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>设置(&amp;E)</source>
        <translation>S&amp;ettings</translation>
    </message>
    <message>
        <source>测定方法</source>
        <translation>Measuring method</translation>
    </message>
    <message>
        <source>检验限值(&amp;L)...</source>
        <translation>Check &amp;limits...</translation>
    </message>
    <message>
        <source>窗口(&amp;W)</source>
        <translation>&amp;Window</translation>
    </message>
    <message>
        <source>工具栏</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>报告目录: %1</source>
        <translation>Reports folder: %1</translation>
    </message>
    <message>
        <source>已打开的报告和帮助窗口中的文字、提示框以及单元记录中已有的行保持原来的语言。</source>
        <translation>The text of report and help windows already open, message boxes still open and the lines already in the unit logs keep their language.</translation>
    </message>
    <message>
        <source>由另一位操作员登录使用本机</source>
        <translation>Let another operator sign in at this station</translation>
    </message>
    <message>
        <source>显示与仪器之间收发的每一组数据</source>
        <translation>Show every block sent to and received from the instrument</translation>
    </message>
</context>
<context>
    <name>PortSettingsDialog</name>
    <message>
        <source>串口设置</source>
        <translation>Serial port settings</translation>
    </message>
    <message>
        <source>串行口参数(&amp;K)</source>
        <translation>Serial lin&amp;k parameters</translation>
    </message>
    <message>
        <source>串行口(&amp;P)</source>
        <translation>&amp;Port</translation>
    </message>
    <message>
        <source>波特率(&amp;B)</source>
        <translation>&amp;Baud rate</translation>
    </message>
    <message>
        <source>数据位(&amp;D)</source>
        <translation>&amp;Data bits</translation>
    </message>
    <message>
        <source>停止位(&amp;S)</source>
        <translation>&amp;Stop bits</translation>
    </message>
    <message>
        <source>校验位(&amp;A)</source>
        <translation>P&amp;arity</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>奇</source>
        <translation>Odd</translation>
    </message>
    <message>
        <source>偶</source>
        <translation>Even</translation>
    </message>
    <message>
        <source>标记</source>
        <translation>Mark</translation>
    </message>
    <message>
        <source>空格</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>流控制(&amp;C)</source>
        <translation>Flow &amp;control</translation>
    </message>
    <message>
        <source>没有</source>
        <translation>None</translation>
    </message>
</context>
<context>
    <name>ReportsFolder</name>
    <message>
        <source>无法使用报告目录“%1”。
报告将写入当前目录“%2”。</source>
        <translation>Cannot use the reports folder &quot;%1&quot;.
Reports will be written to the current folder &quot;%2&quot;.</translation>
    </message>
</context>
<context>
    <name>TestParametersDialog</name>
    <message>
        <source>设置测试参数</source>
        <translation>Test parameters</translation>
    </message>
    <message>
        <source>设置项</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>选样</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>粘度管号:</source>
        <translation>Tube no.:</translation>
    </message>
    <message>
        <source>样 品 号:</source>
        <translation>Sample no.:</translation>
    </message>
    <message>
        <source>空白时间:</source>
        <translation>Blank time:</translation>
    </message>
    <message>
        <source>样品重量:</source>
        <translation>Sample weight:</translation>
    </message>
    <message>
        <source>预热次数:</source>
        <translation>Warm-up runs:</translation>
    </message>
    <message>
        <source>测定次数:</source>
        <translation>Timed runs:</translation>
    </message>
    <message>
        <source>空白</source>
        <translation>Blank</translation>
    </message>
    <message>
        <source>样品</source>
        <translation>Sample</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>空白: %1</source>
        <translation>Blank: %1</translation>
    </message>
    <message>
        <source>本机未测</source>
        <translation>not measured here</translation>
    </message>
    <message>
        <source>%1 分钟前</source>
        <translation>%1 min ago</translation>
    </message>
    <message>
        <source>%1 小时前</source>
        <translation>%1 hours ago</translation>
    </message>
    <message>
        <source>%1 天前</source>
        <translation>%1 days ago</translation>
    </message>
    <message>
        <source>粘度管号不能为空!</source>
        <translation>The tube number must not be empty!</translation>
    </message>
    <message>
        <source>样品模式下空白时间不能为空!</source>
        <translation>A sample test needs a blank time!</translation>
    </message>
    <message>
        <source>测定次数不能为0!</source>
        <translation>The number of timed runs must not be 0!</translation>
    </message>
</context>
<context>
    <name>TextTable</name>
    <message>
        <source>就绪</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>调光栅</source>
        <translation>Adjusting grating</translation>
    </message>
    <message>
        <source>提升液体</source>
        <translation>Drawing up liquid</translation>
    </message>
    <message>
        <source>上检测点正常</source>
        <translation>Upper mark reached</translation>
    </message>
    <message>
        <source>液体回落</source>
        <translation>Liquid flowing back</translation>
    </message>
    <message>
        <source>计时</source>
        <translation>Timing</translation>
    </message>
    <message>
        <source>计时结束</source>
        <translation>Timing ended</translation>
    </message>
    <message>
        <source>一次测试结束</source>
        <translation>Test finished</translation>
    </message>
    <message>
        <source>上光路异常</source>
        <translation>Upper light path fault</translation>
    </message>
    <message>
        <source>下光路异常</source>
        <translation>Lower light path fault</translation>
    </message>
    <message>
        <source>气泵异常</source>
        <translation>Air pump fault</translation>
    </message>
    <message>
        <source>上检测点异常</source>
        <translation>Upper mark fault</translation>
    </message>
    <message>
        <source>下检测点异常</source>
        <translation>Lower mark fault</translation>
    </message>
    <message>
        <source>上光路到零</source>
        <translation>Upper light path zero</translation>
    </message>
    <message>
        <source>下光路到零</source>
        <translation>Lower light path zero</translation>
    </message>
    <message>
        <source>串口参数</source>
        <translation>Show the serial port settings</translation>
    </message>
    <message>
        <source>邻二氯苯1：1</source>
        <translation>o-Dichlorobenzene 1:1</translation>
    </message>
    <message>
        <source>国标1:1</source>
        <translation>GB 1:1</translation>
    </message>
    <message>
        <source>涤纶2:3</source>
        <translation>Polyester 2:3</translation>
    </message>
    <message>
        <source>聚氯乙烯测定</source>
        <translation>PVC</translation>
    </message>
    <message>
        <source>删除粘度管号</source>
        <translation>Delete tube numbers</translation>
    </message>
    <message>
        <source>建立新文档
新建</source>
        <translation>Create a new document
New</translation>
    </message>
    <message>
        <source>打开一个现有文档
打开</source>
        <translation>Open an existing document
Open</translation>
    </message>
    <message>
        <source>保存活动文档
保存</source>
        <translation>Save the active document
Save</translation>
    </message>
    <message>
        <source>复制被选对象并将其置于剪贴板上
复制</source>
        <translation>Copy the selection to the clipboard
Copy</translation>
    </message>
    <message>
        <source>剪切被选对象并将其置于剪贴板上
剪切</source>
        <translation>Cut the selection to the clipboard
Cut</translation>
    </message>
    <message>
        <source>插入剪贴板内容
粘贴</source>
        <translation>Insert the clipboard contents
Paste</translation>
    </message>
    <message>
        <source>将图标排列在窗口底部
排列图标</source>
        <translation>Arrange icons at the bottom of the window
Arrange icons</translation>
    </message>
    <message>
        <source>排列窗口成相互重叠
层叠窗口</source>
        <translation>Arrange windows so they overlap
Cascade windows</translation>
    </message>
    <message>
        <source>排列窗口成互不重叠
平铺窗口</source>
        <translation>Arrange windows side by side
Tile windows</translation>
    </message>
    <message>
        <source>显示程序信息，版本号和版权
关于</source>
        <translation>Show program information, version and copyright
About</translation>
    </message>
    <message>
        <source>退出应用程序；提示保存文档
退出</source>
        <translation>Exit the application; prompts to save documents
Exit</translation>
    </message>
    <message>
        <source>帮助文件</source>
        <translation>Show the operating guide</translation>
    </message>
    <message>
        <source>大写</source>
        <translation>CAP</translation>
    </message>
    <message>
        <source>数字</source>
        <translation>NUM</translation>
    </message>
    <message>
        <source>滚动</source>
        <translation>SCRL</translation>
    </message>
    <message>
        <source>显示或隐藏工具栏
显隐工具栏</source>
        <translation>Show or hide the toolbar
Toggle toolbar</translation>
    </message>
    <message>
        <source>显示或隐藏状态栏
显隐状态栏</source>
        <translation>Show or hide the status bar
Toggle status bar</translation>
    </message>
</context>
<context>
    <name>TextViewerWindow</name>
    <message>
        <source>无法启动查看程序“%1”。
请检查环境变量 ZELV_TEXT_VIEWER。</source>
        <translation>Cannot start the viewer &quot;%1&quot;.
Check the environment variable ZELV_TEXT_VIEWER.</translation>
    </message>
    <message>
        <source>无法打开文件“%1”。</source>
        <translation>Cannot open the file &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>找不到“%1”</source>
        <translation>&quot;%1&quot; not found</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>%1 - 查看</source>
        <translation>%1 - View</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>查找: </source>
        <translation>Find: </translation>
    </message>
    <message>
        <source>查找下一个</source>
        <translation>Find next</translation>
    </message>
    <message>
        <source>查找(&amp;F)</source>
        <translation>&amp;Find</translation>
    </message>
    <message>
        <source>打印(&amp;P)...</source>
        <translation>&amp;Print...</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>工具</source>
        <translation>Tools</translation>
    </message>
</context>
<context>
    <name>TraceWindow</name>
    <message>
        <source>协议跟踪</source>
        <translation>Protocol trace</translation>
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
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>保存...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>保存协议跟踪</source>
        <translation>Save protocol trace</translation>
    </message>
    <message>
        <source>协议跟踪.txt</source>
        <translation>protocol-trace.txt</translation>
    </message>
    <message>
        <source>文本文件 (*.txt);;所有文件 (*)</source>
        <translation>Text files (*.txt);;All files (*)</translation>
    </message>
    <message>
        <source>无法写入文件“%1”：%2</source>
        <translation>Cannot write the file &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>不写入文件</source>
        <translation>Not written to a file</translation>
    </message>
    <message>
        <source>同时写入 %1</source>
        <translation>Also written to %1</translation>
    </message>
    <message>
        <source>跟踪文件写入失败，已停止写入：%1</source>
        <translation>Writing the trace file failed; writing has stopped: %1</translation>
    </message>
    <message>
        <source>已暂停，%1 行待显示；%2</source>
        <translation>Paused, %1 lines waiting; %2</translation>
    </message>
</context>
<context>
    <name>TubeDeletionDialog</name>
    <message>
        <source>删除粘度管号</source>
        <translation>Delete tube numbers</translation>
    </message>
    <message>
        <source>确定(&amp;O)</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>取消(&amp;C)</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>删除(&amp;D)</source>
        <translation>&amp;Delete</translation>
    </message>
    <message>
        <source>没有选择粘度管号!</source>
        <translation>No tube number selected!</translation>
    </message>
</context>
<context>
    <name>UnitDocument</name>
    <message>
        <source>测定单元%1</source>
        <translation>Unit %1</translation>
    </message>
    <message>
        <source>检测数据(*.txt)</source>
        <translation>Test data (*.txt)</translation>
    </message>
    <message>
        <source>文件“%1”已有内容，保存不会覆盖它。
请另选一个文件名。</source>
        <translation>The file &quot;%1&quot; already has contents; saving does not overwrite it.
Choose another file name.</translation>
    </message>
    <message>
        <source>保存文件出错!</source>
        <translation>Error saving the file!</translation>
    </message>
</context>
<context>
    <name>UnitView</name>
    <message>
        <source>当前状态:</source>
        <translation>Status:</translation>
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
    <name>WorkspacePainter</name>
    <message>
        <source>QDV-2型自动粘度测定仪</source>
        <translation>QDV-2 automatic viscometer</translation>
    </message>
</context>
</TS>
