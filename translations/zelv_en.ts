<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>AuditWindow</name>
    <message>
        <source>签名</source>
        <translation>Signature</translation>
    </message>
    <message>
        <source>更改设置</source>
        <translation>Setting changed</translation>
    </message>
    <message>
        <source>添加账户</source>
        <translation>Account added</translation>
    </message>
    <message>
        <source>停用账户</source>
        <translation>Account disabled</translation>
    </message>
    <message>
        <source>启用账户</source>
        <translation>Account enabled</translation>
    </message>
    <message>
        <source>更改密码</source>
        <translation>Password changed</translation>
    </message>
    <message>
        <source>删除粘度管</source>
        <translation>Tube deleted</translation>
    </message>
    <message>
        <source>登录被拒绝</source>
        <translation>Sign-in refused</translation>
    </message>
    <message>
        <source>签名（%1）</source>
        <translation>Signature (%1)</translation>
    </message>
    <message>
        <source>审计记录</source>
        <translation>Audit trail</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Dates</translation>
    </message>
    <message>
        <source>至</source>
        <translation>to</translation>
    </message>
    <message>
        <source>用户名</source>
        <translation>User name</translation>
    </message>
    <message>
        <source>全部操作</source>
        <translation>All actions</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>用户</source>
        <translation>User</translation>
    </message>
    <message>
        <source>全名</source>
        <translation>Full name</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>对象</source>
        <translation>Subject</translation>
    </message>
    <message>
        <source>原值</source>
        <translation>Old value</translation>
    </message>
    <message>
        <source>新值</source>
        <translation>New value</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>主机</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>正在读取……</source>
        <translation>Reading…</translation>
    </message>
    <message>
        <source>结果库读取失败：%1</source>
        <translation>The results store could not be read: %1</translation>
    </message>
    <message numerus="yes">
        <source>仅显示最新的 %n 条</source>
        <translation>
            <numerusform>Only the newest event is shown</numerusform>
            <numerusform>Only the newest %n events are shown</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>共 %n 条</source>
        <translation>
            <numerusform>%n event</numerusform>
            <numerusform>%n events</numerusform>
        </translation>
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
    <name>ChartData</name>
    <message numerus="yes">
        <source>%n 个点，%1 个点违反判异规则</source>
        <translation>
            <numerusform>%n point, %1 breaking a control rule</numerusform>
            <numerusform>%n points, %1 breaking a control rule</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个点，基准点不足两个，未算控制限</source>
        <translation>
            <numerusform>%n point; fewer than two baseline points, so no control limits</numerusform>
            <numerusform>%n points; fewer than two baseline points, so no control limits</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个点，%1 个点超出重复性限</source>
        <translation>
            <numerusform>%n point, %1 beyond the repeatability limit</numerusform>
            <numerusform>%n points, %1 beyond the repeatability limit</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 个点</source>
        <translation>
            <numerusform>%n point</numerusform>
            <numerusform>%n points</numerusform>
        </translation>
    </message>
    <message>
        <source>各粘度管空白时间</source>
        <translation>Blank time of each tube</translation>
    </message>
    <message>
        <source>空白时间 (s)</source>
        <translation>Blank time (s)</translation>
    </message>
    <message>
        <source>粘度管 %1</source>
        <translation>Tube %1</translation>
    </message>
    <message>
        <source>样品 %1 结果控制图</source>
        <translation>Control chart of sample %1</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>中心线</source>
        <translation>Centre line</translation>
    </message>
    <message>
        <source>流出时间重复性</source>
        <translation>Flow-time repeatability</translation>
    </message>
    <message>
        <source>最大偏差 |t − 平均| (s)</source>
        <translation>Largest deviation |t − mean| (s)</translation>
    </message>
    <message>
        <source>流出时间偏差</source>
        <translation>Flow-time deviation</translation>
    </message>
    <message>
        <source>重复性限</source>
        <translation>Repeatability limit</translation>
    </message>
</context>
<context>
    <name>ChartView</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>违反判异规则</source>
        <translation>Breaks a control rule</translation>
    </message>
    <message>
        <source>超出重复性限</source>
        <translation>Beyond the repeatability limit</translation>
    </message>
</context>
<context>
    <name>ChartsDialog</name>
    <message>
        <source>结果图表</source>
        <translation>Result charts</translation>
    </message>
    <message>
        <source>各管空白时间</source>
        <translation>Blank time of each tube</translation>
    </message>
    <message>
        <source>产品结果控制图</source>
        <translation>Product result control chart</translation>
    </message>
    <message>
        <source>流出时间离散</source>
        <translation>Flow-time spread</translation>
    </message>
    <message>
        <source>样品号</source>
        <translation>Sample no.</translation>
    </message>
    <message>
        <source>按前缀</source>
        <translation>By prefix</translation>
    </message>
    <message>
        <source>基准期</source>
        <translation>Baseline period</translation>
    </message>
    <message>
        <source>至</source>
        <translation>to</translation>
    </message>
    <message>
        <source>绘制</source>
        <translation>Draw</translation>
    </message>
    <message>
        <source>保存图片...</source>
        <translation>Save image...</translation>
    </message>
    <message>
        <source>结果库读取失败：%1</source>
        <translation>The results store could not be read: %1</translation>
    </message>
    <message>
        <source>保存图表</source>
        <translation>Save chart</translation>
    </message>
    <message>
        <source>图表.png</source>
        <translation>chart.png</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png);;PDF 文件 (*.pdf);;SVG 图形 (*.svg)</source>
        <translation>PNG images (*.png);;PDF files (*.pdf);;SVG graphics (*.svg)</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png);;PDF 文件 (*.pdf)</source>
        <translation>PNG images (*.png);;PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>无法保存图表到 %1</source>
        <translation>Could not save the chart to %1</translation>
    </message>
</context>
<context>
    <name>CheckLimits</name>
    <message>
        <source>重复超差 ±%1s</source>
        <translation>Repeatability exceeded ±%1s</translation>
    </message>
    <message>
        <source>流出时间无效</source>
        <translation>Flow time invalid</translation>
    </message>
    <message>
        <source>ηr超限 %1</source>
        <translation>ηr out of range %1</translation>
    </message>
    <message>
        <source>ηr无法计算</source>
        <translation>ηr cannot be calculated</translation>
    </message>
    <message>
        <source>空白已测%1小时</source>
        <translation>Blank measured %1 h ago</translation>
    </message>
    <message>
        <source>空白未在本机测</source>
        <translation>Blank not measured on this station</translation>
    </message>
    <message>
        <source>质控超差 %1</source>
        <translation>Control sample out of tolerance %1</translation>
    </message>
</context>
<context>
    <name>OperatorSession</name>
    <message>
        <source>操作员</source>
        <translation>operator</translation>
    </message>
    <message>
        <source>审核员</source>
        <translation>reviewer</translation>
    </message>
    <message>
        <source>管理员</source>
        <translation>administrator</translation>
    </message>
    <message>
        <source>未知错误</source>
        <translation>unknown error</translation>
    </message>
    <message>
        <source>结果库</source>
        <translation>Results store</translation>
    </message>
    <message>
        <source>无法连接结果库 %1：
%2

无法确认本机是否需要操作员登录，操作站暂不能使用。请检查网络和结果库后按“重试”，或按“退出”。</source>
        <translation>Cannot connect to the results store %1:
%2

It cannot be confirmed whether this station needs operators to sign in, so the station cannot be used for now. Check the network and the results store, then press “Retry”, or press “Quit”.</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>请先登录</source>
        <translation>Sign in first</translation>
    </message>
    <message>
        <source>账户已停用</source>
        <translation>The account is disabled</translation>
    </message>
    <message>
        <source>需要%1角色</source>
        <translation>Needs the %1 role</translation>
    </message>
    <message>
        <source>或</source>
        <translation> or </translation>
    </message>
    <message>
        <source>操作员：%1 (%2)（已锁定）</source>
        <translation>Operator: %1 (%2) (locked)</translation>
    </message>
    <message>
        <source>操作员：%1 (%2)</source>
        <translation>Operator: %1 (%2)</translation>
    </message>
</context>
<context>
    <name>ReportTexts</name>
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
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>粘数 (mL/g)</source>
        <translation>Viscosity number (mL/g)</translation>
    </message>
    <message>
        <source>特性粘度 (dl/g)</source>
        <translation>Intrinsic viscosity (dl/g)</translation>
    </message>
    <message>
        <source>重复性</source>
        <translation>Repeatability</translation>
    </message>
    <message>
        <source>相对粘度范围</source>
        <translation>Relative viscosity range</translation>
    </message>
    <message>
        <source>空白时效</source>
        <translation>Blank age</translation>
    </message>
    <message>
        <source>质控样</source>
        <translation>Control sample</translation>
    </message>
    <message>
        <source>审核</source>
        <translation>Reviewed</translation>
    </message>
    <message>
        <source>批准</source>
        <translation>Approved</translation>
    </message>
    <message>
        <source>拒绝</source>
        <translation>Rejected</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Completed</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>故障停止</source>
        <translation>Stopped by a fault</translation>
    </message>
    <message>
        <source>结果无效</source>
        <translation>Invalid result</translation>
    </message>
    <message>
        <source>串口断开</source>
        <translation>Serial line lost</translation>
    </message>
    <message>
        <source>%1 小时</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>≤ %1 小时</source>
        <translation>≤ %1 h</translation>
    </message>
</context>
<context>
    <name>ResultsTableModel</name>
    <message>
        <source>已审核</source>
        <translation>Reviewed</translation>
    </message>
    <message>
        <source>已批准</source>
        <translation>Approved</translation>
    </message>
    <message>
        <source>已拒绝</source>
        <translation>Rejected</translation>
    </message>
    <message>
        <source>未审核</source>
        <translation>Not reviewed</translation>
    </message>
    <message>
        <source>%1（已被更正）</source>
        <translation>%1 (corrected)</translation>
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
        <source>合格</source>
        <translation>Pass</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>%1（更正）（导入）</source>
        <translation>%1 (correction) (imported)</translation>
    </message>
    <message>
        <source>%1（更正）</source>
        <translation>%1 (correction)</translation>
    </message>
    <message>
        <source>%1（导入）</source>
        <translation>%1 (imported)</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>单元</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>方法</source>
        <translation>Method</translation>
    </message>
    <message>
        <source>模式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>管号</source>
        <translation>Tube no.</translation>
    </message>
    <message>
        <source>样品号</source>
        <translation>Sample no.</translation>
    </message>
    <message>
        <source>平均时间(s)</source>
        <translation>Average time (s)</translation>
    </message>
    <message>
        <source>相对粘度</source>
        <translation>Relative viscosity</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>检验</source>
        <translation>Checks</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>End</translation>
    </message>
    <message>
        <source>审核状态</source>
        <translation>Review state</translation>
    </message>
</context>
<context>
    <name>ResultsWindow</name>
    <message>
        <source>UTF-8（带BOM，电子表格用）</source>
        <translation>UTF-8 (with BOM, for spreadsheets)</translation>
    </message>
    <message>
        <source>GBK（中文旧程序用）</source>
        <translation>GBK (for older Chinese programs)</translation>
    </message>
    <message>
        <source>%1 %2 单元 %3</source>
        <translation>%1 %2 Unit %3</translation>
    </message>
    <message>
        <source>测定方法</source>
        <translation>Measuring method</translation>
    </message>
    <message>
        <source>模式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>样品</source>
        <translation>Sample</translation>
    </message>
    <message>
        <source>空白</source>
        <translation>Blank</translation>
    </message>
    <message>
        <source>粘度管号</source>
        <translation>Tube no.</translation>
    </message>
    <message>
        <source>样品号</source>
        <translation>Sample no.</translation>
    </message>
    <message>
        <source>空白时间(s)</source>
        <translation>Blank time (s)</translation>
    </message>
    <message>
        <source>样品重量(g)</source>
        <translation>Sample weight (g)</translation>
    </message>
    <message>
        <source>预热时间(s)</source>
        <translation>Warm-up times (s)</translation>
    </message>
    <message>
        <source>测定时间(s)</source>
        <translation>Timed-run times (s)</translation>
    </message>
    <message>
        <source>平均时间(s)</source>
        <translation>Average time (s)</translation>
    </message>
    <message>
        <source>相对粘度</source>
        <translation>Relative viscosity</translation>
    </message>
    <message>
        <source>K值</source>
        <translation>K value</translation>
    </message>
    <message>
        <source>平均聚合度</source>
        <translation>Average degree of polymerization</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>End</translation>
    </message>
    <message>
        <source>报告文件</source>
        <translation>Report file</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>工作站</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>来源</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>由旧报告文件导入</source>
        <translation>Imported from an old report file</translation>
    </message>
    <message>
        <source>更正</source>
        <translation>Correction</translation>
    </message>
    <message>
        <source>更正 %1：%2</source>
        <translation>Corrects %1: %2</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>Run ID</translation>
    </message>
    <message>
        <source>检验</source>
        <translation>Checks</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>Pass</translation>
    </message>
    <message>
        <source>不合格</source>
        <translation>Fail</translation>
    </message>
    <message>
        <source>限 %1</source>
        <translation>Limit %1</translation>
    </message>
    <message>
        <source>更正记录</source>
        <translation>Corrections</translation>
    </message>
    <message>
        <source>%1 %2：%3（结果 %4）</source>
        <translation>%1 %2: %3 (result %4)</translation>
    </message>
    <message>
        <source>签名</source>
        <translation>Signatures</translation>
    </message>
    <message>
        <source>%1 %2 %3：%4</source>
        <translation>%1 %2 %3: %4</translation>
    </message>
    <message>
        <source>结果库读取失败：%1</source>
        <translation>The results store could not be read: %1</translation>
    </message>
    <message>
        <source>结果查询</source>
        <translation>Results</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Dates</translation>
    </message>
    <message>
        <source>至</source>
        <translation>to</translation>
    </message>
    <message>
        <source>管号</source>
        <translation>Tube no.</translation>
    </message>
    <message>
        <source>全部单元</source>
        <translation>All units</translation>
    </message>
    <message>
        <source>单元 %1</source>
        <translation>Unit %1</translation>
    </message>
    <message>
        <source>全部模式</source>
        <translation>All modes</translation>
    </message>
    <message>
        <source>全部方法</source>
        <translation>All methods</translation>
    </message>
    <message>
        <source>仅检验不合格</source>
        <translation>Failed checks only</translation>
    </message>
    <message>
        <source>导出...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>图表...</source>
        <translation>Charts...</translation>
    </message>
    <message>
        <source>PDF 报告...</source>
        <translation>PDF report...</translation>
    </message>
    <message>
        <source>打印...</source>
        <translation>Print...</translation>
    </message>
    <message>
        <source>LIMS 目录...</source>
        <translation>LIMS folder...</translation>
    </message>
    <message>
        <source>审核状态</source>
        <translation>Review state</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>结果库拒绝了%1对运行 %2 的%3签名：%4</source>
        <translation>The results store refused the signature (%3) of %1 on run %2: %4</translation>
    </message>
    <message>
        <source>结果记录未启用，无法签名</source>
        <translation>Recording of results is off: nothing can be signed</translation>
    </message>
    <message>
        <source>请先在表中选择要签名的运行。</source>
        <translation>Choose the runs to sign in the table first.</translation>
    </message>
    <message numerus="yes">
        <source>%n 个签名待写入结果库</source>
        <translation>
            <numerusform>%n signature waiting to be written to the results store</numerusform>
            <numerusform>%n signatures waiting to be written to the results store</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>共 %n 条</source>
        <translation>
            <numerusform>%n run</numerusform>
            <numerusform>%n runs</numerusform>
        </translation>
    </message>
    <message>
        <source>结果库无法打开：%1</source>
        <translation>The results store could not be opened: %1</translation>
    </message>
    <message>
        <source>正在导出...</source>
        <translation>Exporting...</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>GBK 无法表示第 %1 行（运行 %2）的 %3 字段“%4”，未导出。请改用“UTF-8（带BOM，电子表格用）”编码。</source>
        <translation>GBK cannot hold the %3 field “%4” of line %1 (run %2); nothing was exported. Choose the “UTF-8 (with BOM, for spreadsheets)” encoding instead.</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>导出结果</source>
        <translation>Export results</translation>
    </message>
    <message>
        <source>结果.csv</source>
        <translation>results.csv</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv);;JSON 行文件 (*.json)</source>
        <translation>CSV files (*.csv);;JSON lines files (*.json)</translation>
    </message>
    <message>
        <source>编码:</source>
        <translation>Encoding:</translation>
    </message>
    <message>
        <source>无法导出到 %1：%2</source>
        <translation>Could not export to %1: %2</translation>
    </message>
    <message>
        <source>已导出 %1 条结果到文件：
%2</source>
        <translation>Exported %1 result(s) to the file:
%2</translation>
    </message>
    <message>
        <source>LIMS 目录（每个结果写一个 CSV 文件；取消则不写）</source>
        <translation>LIMS folder (one CSV file per result; Cancel to write none)</translation>
    </message>
    <message>
        <source>LIMS 目录</source>
        <translation>LIMS folder</translation>
    </message>
    <message>
        <source>不再向 %1 写结果文件？</source>
        <translation>Stop writing result files to %1?</translation>
    </message>
    <message>
        <source>PDF 报告</source>
        <translation>PDF report</translation>
    </message>
    <message>
        <source>报告.pdf</source>
        <translation>report.pdf</translation>
    </message>
    <message>
        <source>PDF 文件 (*.pdf)</source>
        <translation>PDF files (*.pdf)</translation>
    </message>
    <message>
        <source>无法写出 %1：%2</source>
        <translation>Could not write %1: %2</translation>
    </message>
    <message>
        <source>请先登录</source>
        <translation>Sign in first</translation>
    </message>
</context>
<context>
    <name>RunReport</name>
    <message>
        <source>空白测定报告</source>
        <translation>Blank run report</translation>
    </message>
    <message>
        <source>粘度检验报告</source>
        <translation>Viscosity test report</translation>
    </message>
    <message>
        <source>运行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>样品号</source>
        <translation>Sample no.</translation>
    </message>
    <message>
        <source>(空白)</source>
        <translation>(blank)</translation>
    </message>
    <message>
        <source>粘度管号</source>
        <translation>Tube no.</translation>
    </message>
    <message>
        <source>测定方法</source>
        <translation>Measuring method</translation>
    </message>
    <message>
        <source>工作站</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>%1  端口 %2  单元 %3</source>
        <translation>%1  port %2  Unit %3</translation>
    </message>
    <message>
        <source>测定时间</source>
        <translation>Measured at</translation>
    </message>
    <message>
        <source>结束方式</source>
        <translation>How the run ended</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>运行编号</source>
        <translation>Run ID</translation>
    </message>
    <message>
        <source>报告文件</source>
        <translation>Report file</translation>
    </message>
    <message>
        <source>来源</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>由旧报告文件导入</source>
        <translation>Imported from an old report file</translation>
    </message>
    <message>
        <source>流出时间 (s)</source>
        <translation>Flow times (s)</translation>
    </message>
    <message>
        <source>预热</source>
        <translation>Warm-up</translation>
    </message>
    <message>
        <source>测定</source>
        <translation>Timed run</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Results</translation>
    </message>
    <message>
        <source>平均时间 (s)</source>
        <translation>Average time (s)</translation>
    </message>
    <message>
        <source>空白时间 (s)</source>
        <translation>Blank time (s)</translation>
    </message>
    <message>
        <source>样品重量 (g)</source>
        <translation>Sample weight (g)</translation>
    </message>
    <message>
        <source>相对粘度 ηr</source>
        <translation>Relative viscosity ηr</translation>
    </message>
    <message>
        <source>K值</source>
        <translation>K value</translation>
    </message>
    <message>
        <source>平均聚合度</source>
        <translation>Average degree of polymerization</translation>
    </message>
    <message>
        <source>有效性检验</source>
        <translation>Validity checks</translation>
    </message>
    <message>
        <source>检验</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>判定</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>测得值</source>
        <translation>Measured value</translation>
    </message>
    <message>
        <source>限值</source>
        <translation>Limit</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>Pass</translation>
    </message>
    <message>
        <source>不合格</source>
        <translation>Fail</translation>
    </message>
    <message>
        <source>更正运行</source>
        <translation>Corrects run</translation>
    </message>
    <message>
        <source>更正原因</source>
        <translation>Reason for correction</translation>
    </message>
    <message>
        <source>更正人</source>
        <translation>Corrected by</translation>
    </message>
    <message>
        <source>已被更正</source>
        <translation>Corrected by run</translation>
    </message>
    <message>
        <source>更正</source>
        <translation>Corrections</translation>
    </message>
    <message>
        <source>签名</source>
        <translation>Signatures</translation>
    </message>
    <message>
        <source>签名人</source>
        <translation>Signed by</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>含义</source>
        <translation>Meaning</translation>
    </message>
    <message>
        <source>原因</source>
        <translation>Reason</translation>
    </message>
    <message>
        <source>检验员:</source>
        <translation>Tested by:</translation>
    </message>
    <message>
        <source>审核员:</source>
        <translation>Reviewer:</translation>
    </message>
    <message>
        <source>日期:</source>
        <translation>Date:</translation>
    </message>
    <message>
        <source>没有符合条件的运行。</source>
        <translation>No runs match.</translation>
    </message>
</context>
<context>
    <name>SignDialog</name>
    <message>
        <source>审核</source>
        <translation>Review</translation>
    </message>
    <message>
        <source>批准</source>
        <translation>Approve</translation>
    </message>
    <message>
        <source>拒绝</source>
        <translation>Reject</translation>
    </message>
    <message>
        <source>结果库暂时无法使用，无法签名，请稍后重试。
（%1）</source>
        <translation>The results store cannot be reached just now, so nothing can be signed. Please try again later.
(%1)</translation>
    </message>
    <message>
        <source>不能签署本人测定或更正的运行（%1）。</source>
        <translation>You cannot sign a run you measured or corrected yourself (%1).</translation>
    </message>
    <message>
        <source>不能签署本人测定或更正的运行。</source>
        <translation>You cannot sign a run you measured or corrected yourself.</translation>
    </message>
    <message>
        <source>该账户没有审核员角色，不能签名。</source>
        <translation>This account does not have the reviewer role and cannot sign.</translation>
    </message>
    <message>
        <source>拒绝时必须填写原因。</source>
        <translation>A rejection needs a reason.</translation>
    </message>
    <message>
        <source>原因中不能含有控制字符。</source>
        <translation>The reason cannot contain control characters.</translation>
    </message>
    <message>
        <source>结果库中没有所选的运行。</source>
        <translation>The results store does not hold the chosen runs.</translation>
    </message>
    <message>
        <source>密码错误。</source>
        <translation>Wrong password.</translation>
    </message>
    <message>
        <source>无法签名：%1</source>
        <translation>Could not sign: %1</translation>
    </message>
    <message>
        <source>签名：%1</source>
        <translation>Sign: %1</translation>
    </message>
    <message>
        <source>以 %1 的名义%2所选的 %3 条运行。
请再次输入密码以签名。</source>
        <translation>Signing as %1: %2 the chosen runs (%3).
Enter your password again to sign.</translation>
    </message>
    <message>
        <source>必填</source>
        <translation>Required</translation>
    </message>
    <message>
        <source>可不填</source>
        <translation>Optional</translation>
    </message>
    <message>
        <source>密码(&amp;P):</source>
        <translation>&amp;Password:</translation>
    </message>
    <message>
        <source>原因(&amp;R):</source>
        <translation>&amp;Reason:</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>请输入密码。</source>
        <translation>Enter the password.</translation>
    </message>
    <message>
        <source>正在验证……</source>
        <translation>Checking…</translation>
    </message>
</context>
<context>
    <name>SignInDialog</name>
    <message>
        <source>请输入用户名和密码登录。</source>
        <translation>Enter your user name and password to sign in.</translation>
    </message>
    <message>
        <source>切换操作员：请新操作员输入用户名和密码。</source>
        <translation>Change operator: the new operator enters their user name and password.</translation>
    </message>
    <message>
        <source>操作站长时间无操作，已锁定。正在进行的测定照常进行。
请本人或其他操作员输入用户名和密码解锁。</source>
        <translation>The station was idle for a long time and is locked. Runs in progress go on as usual.
You or another operator can unlock it with a user name and password.</translation>
    </message>
    <message>
        <source>结果库暂时无法使用，无法验证登录，请稍后重试。
（%1）</source>
        <translation>The results store cannot be reached just now, so the sign-in cannot be checked. Please try again later.
(%1)</translation>
    </message>
    <message>
        <source>密码连续输错次数过多，该账户已锁定至 %1，请到时再登录。</source>
        <translation>Too many wrong passwords in a row: the account is locked until %1. Please sign in then.</translation>
    </message>
    <message>
        <source>密码连续输错次数过多，该账户已暂时锁定，请稍后再登录。</source>
        <translation>Too many wrong passwords in a row: the account is locked for a while. Please sign in later.</translation>
    </message>
    <message>
        <source>该账户已停用，请与管理员联系。</source>
        <translation>This account is disabled. Please contact the administrator.</translation>
    </message>
    <message>
        <source>用户名或密码错误。</source>
        <translation>Wrong user name or password.</translation>
    </message>
    <message>
        <source>操作站已锁定</source>
        <translation>Station locked</translation>
    </message>
    <message>
        <source>操作员登录</source>
        <translation>Operator sign-in</translation>
    </message>
    <message>
        <source>用户名(&amp;U):</source>
        <translation>&amp;User name:</translation>
    </message>
    <message>
        <source>密码(&amp;P):</source>
        <translation>&amp;Password:</translation>
    </message>
    <message>
        <source>登录</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>请输入用户名和密码。</source>
        <translation>Enter the user name and password.</translation>
    </message>
    <message>
        <source>正在验证……</source>
        <translation>Checking…</translation>
    </message>
</context>
</TS>
