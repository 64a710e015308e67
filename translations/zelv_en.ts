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
    <message>
        <source>樾川仪器有限公司</source>
        <translation>Yuechuan Instruments Co., Ltd.</translation>
    </message>
</context>
<context>
    <name>Accounts</name>
    <message>
        <source>wrong user name or password</source>
        <translation>wrong user name or password</translation>
    </message>
    <message>
        <source>the results store cannot be used: %1</source>
        <translation>the results store cannot be used: %1</translation>
    </message>
    <message>
        <source>there is no account %1</source>
        <translation>there is no account %1</translation>
    </message>
    <message>
        <source>the account is locked after %1 wrong passwords until %2 UTC</source>
        <translation>the account is locked after %1 wrong passwords until %2 UTC</translation>
    </message>
    <message>
        <source>the account is disabled</source>
        <translation>the account is disabled</translation>
    </message>
    <message>
        <source>the store has accounts: sign in with --user to %1</source>
        <translation>the store has accounts: sign in with --user to %1</translation>
    </message>
    <message>
        <source>the account %1 may not %2: that needs the role %3</source>
        <translation>the account %1 may not %2: that needs the role %3</translation>
    </message>
    <message>
        <source>the user name is empty</source>
        <translation>the user name is empty</translation>
    </message>
    <message>
        <source>the user name is longer than 64 characters</source>
        <translation>the user name is longer than 64 characters</translation>
    </message>
    <message>
        <source>a user name holds no spaces, commas or control characters</source>
        <translation>a user name holds no spaces, commas or control characters</translation>
    </message>
    <message>
        <source>the full name is empty</source>
        <translation>the full name is empty</translation>
    </message>
    <message>
        <source>the full name is longer than 200 characters</source>
        <translation>the full name is longer than 200 characters</translation>
    </message>
    <message>
        <source>a full name holds no control characters</source>
        <translation>a full name holds no control characters</translation>
    </message>
    <message>
        <source>the first account of a store must hold the role admin</source>
        <translation>the first account of a store must hold the role admin</translation>
    </message>
    <message>
        <source>an account needs at least one role</source>
        <translation>an account needs at least one role</translation>
    </message>
    <message>
        <source>the password could not be hashed (no memory)</source>
        <translation>the password could not be hashed (no memory)</translation>
    </message>
    <message>
        <source>there is already an account %1</source>
        <translation>there is already an account %1</translation>
    </message>
    <message>
        <source>another account was made meanwhile: sign in as an admin</source>
        <translation>another account was made meanwhile: sign in as an admin</translation>
    </message>
    <message>
        <source>an admin cannot disable their own account</source>
        <translation>an admin cannot disable their own account</translation>
    </message>
    <message>
        <source>signing needs accounts: the store has none</source>
        <translation>signing needs accounts: the store has none</translation>
    </message>
    <message>
        <source>a rejection needs a reason</source>
        <translation>a rejection needs a reason</translation>
    </message>
    <message>
        <source>the reason holds a control character</source>
        <translation>the reason holds a control character</translation>
    </message>
    <message>
        <source>no run to sign</source>
        <translation>no run to sign</translation>
    </message>
    <message>
        <source>there is no run %1</source>
        <translation>there is no run %1</translation>
    </message>
    <message>
        <source>%1 measured or corrected the run %2: nobody signs their own work</source>
        <translation>%1 measured or corrected the run %2: nobody signs their own work</translation>
    </message>
    <message>
        <source>the reason is longer than %1 characters (%2)</source>
        <translation>the reason is longer than %1 characters (%2)</translation>
    </message>
    <message>
        <source>the run %1 is corrected by the run %2: approve the correction instead</source>
        <translation>the run %1 is corrected by the run %2: approve the correction instead</translation>
    </message>
    <message>
        <source>the run %1 failed the checks %2: a review or approval of it needs a reason</source>
        <translation>the run %1 failed the checks %2: a review or approval of it needs a reason</translation>
    </message>
    <message>
        <source>the signing key of %1 cannot be opened with the password: an admin must set a new password</source>
        <translation>the signing key of %1 cannot be opened with the password: an admin must set a new password</translation>
    </message>
    <message>
        <source>a station&apos;s key is registered by an admin, and the store has no accounts</source>
        <translation>a station&apos;s key is registered by an admin, and the store has no accounts</translation>
    </message>
    <message>
        <source>no station key is named</source>
        <translation>no station key is named</translation>
    </message>
</context>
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
    <message>
        <source>签名被拒绝</source>
        <translation>Signature refused</translation>
    </message>
    <message>
        <source>操作被拒绝</source>
        <translation>Action refused</translation>
    </message>
    <message>
        <source>签名被拒绝（%1）</source>
        <translation>Signature refused (%1)</translation>
    </message>
    <message>
        <source>创建签名密钥</source>
        <translation>signing key created</translation>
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
    <name>CommandLine</name>
    <message>
        <source>%1 needs an integer, not &quot;%2&quot;</source>
        <translation>%1 needs an integer, not &quot;%2&quot;</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 needs a value</translation>
    </message>
</context>
<context>
    <name>FieldText</name>
    <message>
        <source>“请填入一个在%1和%2之间的整数。”</source>
        <translation>Please enter an integer between %1 and %2.</translation>
    </message>
    <message>
        <source>“请填入一个在%1和%2之间的数字。”</source>
        <translation>Please enter a number between %1 and %2.</translation>
    </message>
    <message>
        <source>“请填入不多于%1个的字符。”</source>
        <translation>Please enter no more than %1 characters.</translation>
    </message>
    <message>
        <source>请键入一个数。</source>
        <translation>Please enter a number.</translation>
    </message>
    <message>
        <source>请键入一个整数。</source>
        <translation>Please enter an integer.</translation>
    </message>
    <message>
        <source>粘度管号不能为空!</source>
        <translation>The tube no. must not be empty!</translation>
    </message>
    <message>
        <source>样品模式下空白时间不能为空!</source>
        <translation>A sample run needs a blank time!</translation>
    </message>
    <message>
        <source>测定次数不能为0!</source>
        <translation>The number of timed runs must not be 0!</translation>
    </message>
    <message>
        <source>粘度管号最多3个字节(一个汉字2个字节)，且只能含GBK字符。</source>
        <translation>A tube no. holds at most 3 bytes (a Chinese character takes 2), and GBK characters only.</translation>
    </message>
    <message>
        <source>样品模式下空白时间必须大于0!</source>
        <translation>A sample run needs a blank time above 0!</translation>
    </message>
</context>
<context>
    <name>LabPage</name>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
    <message>
        <source>结果库不可达</source>
        <translation>Results store unreachable</translation>
    </message>
    <message>
        <source>QDV-2 实验室总览</source>
        <translation>QDV-2 lab overview</translation>
    </message>
    <message>
        <source>服务器时间 %1</source>
        <translation>Server time %1</translation>
    </message>
    <message>
        <source>正在连接…</source>
        <translation>Connecting…</translation>
    </message>
    <message>
        <source>实时</source>
        <translation>Live</translation>
    </message>
    <message>
        <source>连接中断，正在重连…</source>
        <translation>Connection lost; reconnecting…</translation>
    </message>
    <message>
        <source>工作站</source>
        <translation>Stations</translation>
    </message>
    <message>
        <source>尚无工作站发布状态</source>
        <translation>No station has published its state yet</translation>
    </message>
    <message>
        <source>在线</source>
        <translation>Online</translation>
    </message>
    <message>
        <source>最后在线 %1</source>
        <translation>Last seen %1</translation>
    </message>
    <message>
        <source>单元 %1</source>
        <translation>Unit %1</translation>
    </message>
    <message>
        <source>未接入</source>
        <translation>Absent</translation>
    </message>
    <message>
        <source>空闲</source>
        <translation>Idle</translation>
    </message>
    <message>
        <source>运行中</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>预热 %1/%2</source>
        <translation>Warm-up %1/%2</translation>
    </message>
    <message>
        <source>计时 %1/%2</source>
        <translation>Timed %1/%2</translation>
    </message>
    <message>
        <source>流出时间</source>
        <translation>Flow time</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>操作员</source>
        <translation>Operator</translation>
    </message>
    <message>
        <source>无</source>
        <translation>None</translation>
    </message>
    <message>
        <source>无结果</source>
        <translation>No result</translation>
    </message>
    <message>
        <source>最新结果</source>
        <translation>Latest results</translation>
    </message>
    <message>
        <source>起始日期</source>
        <translation>From</translation>
    </message>
    <message>
        <source>截止日期</source>
        <translation>To</translation>
    </message>
    <message>
        <source>粘度管</source>
        <translation>Tube</translation>
    </message>
    <message>
        <source>样品号</source>
        <translation>Sample no.</translation>
    </message>
    <message>
        <source>单元</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>方式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>仅不合格</source>
        <translation>Failed only</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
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
        <source>下载 CSV</source>
        <translation>Download CSV</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>工作站</source>
        <comment>a table&apos;s column</comment>
        <translation>Station</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>检查</source>
        <translation>Checks</translation>
    </message>
    <message>
        <source>审核状态</source>
        <translation>Review</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>Passed</translation>
    </message>
    <message>
        <source>重复性</source>
        <translation>Repeatability</translation>
    </message>
    <message>
        <source>相对粘度</source>
        <translation>Relative viscosity</translation>
    </message>
    <message>
        <source>空白时效</source>
        <translation>Blank age</translation>
    </message>
    <message>
        <source>质控</source>
        <translation>Control</translation>
    </message>
    <message>
        <source>没有符合条件的结果</source>
        <translation>No runs match</translation>
    </message>
    <message>
        <source>读取失败：%1</source>
        <translation>Could not load: %1</translation>
    </message>
    <message>
        <source>待审核</source>
        <translation>Waiting for review</translation>
    </message>
    <message>
        <source>没有待审核的结果</source>
        <translation>Nothing waits for review</translation>
    </message>
    <message>
        <source>未审核</source>
        <translation>Not reviewed</translation>
    </message>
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
        <source>时限 %1 小时</source>
        <translation>limit %1 h</translation>
    </message>
    <message>
        <source>空白时间</source>
        <translation>Blank time</translation>
    </message>
    <message>
        <source>测定时间</source>
        <translation>Measured</translation>
    </message>
    <message>
        <source>已过</source>
        <translation>Age</translation>
    </message>
    <message>
        <source>%1 小时</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>尚无空白</source>
        <translation>No blanks yet</translation>
    </message>
    <message>
        <source>图表</source>
        <translation>Charts</translation>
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
        <source>样品号前缀</source>
        <translation>Sample no. prefix</translation>
    </message>
    <message>
        <source>输入样品号或前缀以显示结果控制图</source>
        <translation>Enter a sample no. or prefix to chart its results</translation>
    </message>
    <message>
        <source>流出时间离散</source>
        <translation>Flow-time spread</translation>
    </message>
    <message>
        <source>图表不可用</source>
        <translation>Chart unavailable</translation>
    </message>
</context>
<context>
    <name>LabServer</name>
    <message>
        <source>%1 需要日期 YYYY-MM-DD</source>
        <translation>%1 needs a date YYYY-MM-DD</translation>
    </message>
    <message>
        <source>%1 需要 %2..%3 的整数</source>
        <translation>%1 needs a whole number %2..%3</translation>
    </message>
    <message>
        <source>查询串格式不对</source>
        <translation>malformed query</translation>
    </message>
    <message>
        <source>%1 给了两次</source>
        <translation>%1 is given twice</translation>
    </message>
    <message>
        <source>未知的筛选条件 %1</source>
        <translation>unknown filter %1</translation>
    </message>
    <message>
        <source>mode 只能是 sample 或 blank</source>
        <translation>mode needs sample or blank</translation>
    </message>
    <message>
        <source>failed 只能是 1 或 0</source>
        <translation>failed needs 1 or 0</translation>
    </message>
    <message>
        <source>review 只能是 %1 之一</source>
        <translation>review needs one of %1</translation>
    </message>
    <message>
        <source>结果图需要 sample 或 prefix，二者取一</source>
        <translation>the result chart needs sample or prefix, one of them</translation>
    </message>
    <message>
        <source>请求过大</source>
        <translation>request too large</translation>
    </message>
    <message>
        <source>未找到</source>
        <translation>not found</translation>
    </message>
    <message>
        <source>这里只应答 GET 和 HEAD</source>
        <translation>only GET and HEAD are answered here</translation>
    </message>
    <message>
        <source>不提供这个路径</source>
        <translation>this path is not served</translation>
    </message>
    <message>
        <source>访问令牌不对</source>
        <translation>wrong access token</translation>
    </message>
    <message>
        <source>需要访问令牌：请用 ?token=… 打开一次</source>
        <translation>this view needs its access token: open it once with ?token=…</translation>
    </message>
    <message>
        <source>本程序构建时没有带上页面</source>
        <translation>this program was built without its page</translation>
    </message>
    <message>
        <source>结果库不可达</source>
        <translation>Results store unreachable</translation>
    </message>
    <message>
        <source>没有这个测定记录</source>
        <translation>no such run</translation>
    </message>
    <message>
        <source>图表无法绘制</source>
        <translation>the chart could not be drawn</translation>
    </message>
    <message>
        <source>打开的事件流过多</source>
        <translation>too many event streams open</translation>
    </message>
    <message>
        <source>%1 晚于 %2</source>
        <translation>%1 lies after %2</translation>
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
    <message>
        <source>语言 / Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>报告文件</source>
        <translation>Report file</translation>
    </message>
    <message numerus="yes">
        <source>上次程序意外结束时有 %n 个结果的报告未写入报告文件，现已补写，结果已记录。</source>
        <translation>
            <numerusform>When the program last ended unexpectedly, the report of %n result had not been written to its report file. It has now been appended, and the result is recorded.</numerusform>
            <numerusform>When the program last ended unexpectedly, the reports of %n results had not been written to their report files. They have now been appended, and the results are recorded.</numerusform>
        </translation>
    </message>
    <message>
        <source>结果库的信任根（第一个管理员密钥的指纹）变了：
本机记下的是 %1
结果库现在的是 %2

结果库的账户可能已被整体换掉。请立即通知实验室负责人，并用 zelv-results verify --trust 检查结果库。新的结果照常记录。</source>
        <translation>The results store&apos;s trust root (the fingerprint of its first admin&apos;s key) has changed:
noted on this computer: %1
the store&apos;s now: %2

The store&apos;s accounts may have been replaced whole. Tell the head of the laboratory at once, and check the results store with zelv-results verify --trust. New results are recorded as usual.</translation>
    </message>
    <message>
        <source>结果 %1 未存入结果库：本机暂存中的记录与测定站的签名不符（%2）。记录保留在 %3 中，请通知实验室负责人检查。</source>
        <translation>Result %1 was not put in the results store: the record waiting on this computer does not match the station&apos;s signature (%2). It is kept in %3; please have the person in charge of the lab look at it.</translation>
    </message>
    <message>
        <source>测定站的签名密钥无法使用：%1

测定照常进行，报告文件照常写出；但结果未经签名，暂存在本机，不会存入结果库。请通知实验室负责人。</source>
        <translation>The station&apos;s signing key cannot be used: %1

Runs go on and the report files are written as usual, but the results are not signed: they wait on this computer and do not reach the results store. Please tell the person in charge of the lab.</translation>
    </message>
</context>
<context>
    <name>MeasuringUnit</name>
    <message>
        <source>正常</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>异常</source>
        <translation>Fault</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>Passed</translation>
    </message>
    <message>
        <source>不合格：%1</source>
        <translation>Failed: %1</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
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
        <source>串口断开，测定停止</source>
        <translation>Serial line lost; the run is stopped</translation>
    </message>
    <message>
        <source>%1（%2次）</source>
        <translation>%1 (%2 times)</translation>
    </message>
    <message>
        <source>串口断开或测定单元不在线，未启动</source>
        <translation>Serial line lost or unit absent: not started</translation>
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
    <name>ProtocolTrace</name>
    <message>
        <source>单元%1</source>
        <translation>Unit %1</translation>
    </message>
    <message>
        <source>无此单元(%1)</source>
        <translation>no unit (%1)</translation>
    </message>
    <message>
        <source>%1 个无法识别的字节</source>
        <translation>%1 unrecognized byte(s)</translation>
    </message>
    <message>
        <source>查询在位单元</source>
        <translation>Presence query</translation>
    </message>
    <message>
        <source>确认在位单元</source>
        <translation>Presence confirmation</translation>
    </message>
    <message>
        <source>启动单元%1：预热 %2 次，测定 %3 次</source>
        <translation>Start unit %1: %2 warm-up runs, %3 timed runs</translation>
    </message>
    <message>
        <source>停止单元%1</source>
        <translation>Stop unit %1</translation>
    </message>
    <message>
        <source>命令不完整</source>
        <translation>Incomplete command</translation>
    </message>
    <message>
        <source>无法识别的数据</source>
        <translation>Unrecognized data</translation>
    </message>
    <message>
        <source>在位单元：</source>
        <translation>Units present: </translation>
    </message>
    <message>
        <source>无</source>
        <translation>none</translation>
    </message>
    <message>
        <source>，单元 %1 不在位</source>
        <translation>, unit %1 absent</translation>
    </message>
    <message>
        <source>，单元 %1 不在位</source>
        <comment>several units</comment>
        <translation>, units %1 absent</translation>
    </message>
    <message>
        <source>，%1 项不对应任何单元</source>
        <translation>, %1 entry(ies) naming no unit</translation>
    </message>
    <message>
        <source>%1 状态 %2</source>
        <translation>%1 status %2</translation>
    </message>
    <message>
        <source>%1 故障 %2</source>
        <translation>%1 fault %2</translation>
    </message>
    <message>
        <source>（%1）</source>
        <translation> (%1)</translation>
    </message>
    <message>
        <source>%1 数据帧不完整（%2 字节）</source>
        <translation>%1 frame incomplete (%2 byte(s))</translation>
    </message>
    <message>
        <source>%1 未知数据帧类型 %2</source>
        <translation>%1 unknown frame type %2</translation>
    </message>
    <message>
        <source>%1 结果次数无效 %2</source>
        <translation>%1 invalid result count %2</translation>
    </message>
    <message>
        <source>%1 预热 %2s</source>
        <translation>%1 warm-up %2s</translation>
    </message>
    <message>
        <source>%1 测定 %2s</source>
        <translation>%1 timed run %2s</translation>
    </message>
    <message>
        <source>%1 结果：%2 次</source>
        <translation>%1 result: %2 times</translation>
    </message>
    <message>
        <source>忽略 %1 字节</source>
        <translation>%1 byte(s) ignored</translation>
    </message>
    <message>
        <source>%1 确认启动</source>
        <translation>%1 start acknowledged</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
</context>
<context>
    <name>ReportImport</name>
    <message>
        <source>line %1 holds the control character U+%2</source>
        <translation>line %1 holds the control character U+%2</translation>
    </message>
    <message>
        <source>no test time</source>
        <translation>no test time</translation>
    </message>
    <message>
        <source>the test time %1 is not a time</source>
        <translation>the test time %1 is not a time</translation>
    </message>
    <message>
        <source>no channel line</source>
        <translation>no channel line</translation>
    </message>
    <message>
        <source>line %1 names unit %2; the units are 1 to %3</source>
        <translation>line %1 names unit %2; the units are 1 to %3</translation>
    </message>
    <message>
        <source>line %1 lists more than %2 flow times</source>
        <translation>line %1 lists more than %2 flow times</translation>
    </message>
    <message>
        <source>line %1 is flow time %2 where %3 was due</source>
        <translation>line %1 is flow time %2 where %3 was due</translation>
    </message>
    <message>
        <source>line %1: the flow time %2s is not one the instrument gives (above 0 to %3s)</source>
        <translation>line %1: the flow time %2s is not one the instrument gives (above 0 to %3s)</translation>
    </message>
    <message>
        <source>line %1 cannot be read</source>
        <translation>line %1 cannot be read</translation>
    </message>
    <message>
        <source>line %1 has an unknown label %2</source>
        <translation>line %1 has an unknown label %2</translation>
    </message>
    <message>
        <source>line %1 repeats %2</source>
        <translation>line %1 repeats %2</translation>
    </message>
    <message>
        <source>line %1: %2 &quot;%3&quot; is cut off or not as a report prints it</source>
        <translation>line %1: %2 &quot;%3&quot; is cut off or not as a report prints it</translation>
    </message>
    <message>
        <source>it ends before its %1 line: the block is cut off or not a report&apos;s</source>
        <translation>it ends before its %1 line: the block is cut off or not a report&apos;s</translation>
    </message>
    <message>
        <source>line %1: a block has either 特性粘度 or the PVC figures</source>
        <translation>line %1: a block has either 特性粘度 (intrinsic viscosity) or the PVC figures</translation>
    </message>
    <message>
        <source>line %1: %2 in a blank run&apos;s block (no 样品号)</source>
        <translation>line %1: %2 in a blank run&apos;s block (no 样品号, the sample no.)</translation>
    </message>
    <message>
        <source>line %1: %2 &quot;%3&quot;: %4</source>
        <translation>line %1: %2 &quot;%3&quot;: %4</translation>
    </message>
    <message>
        <source>it names %1 flow times and lists %2</source>
        <translation>it names %1 flow times and lists %2</translation>
    </message>
    <message>
        <source>line %1: the average time %2s is not a flow time</source>
        <translation>line %1: the average time %2s is not a flow time</translation>
    </message>
    <message>
        <source>line %1 is longer than a report&apos;s lines</source>
        <translation>line %1 is longer than a report&apos;s lines</translation>
    </message>
    <message>
        <source>the block goes on to line %1, longer than a report&apos;s blocks</source>
        <translation>the block goes on to line %1, longer than a report&apos;s blocks</translation>
    </message>
    <message>
        <source>its text is UTF-8; report files are code page 936 (GBK)</source>
        <translation>its text is UTF-8; report files are code page 936 (GBK)</translation>
    </message>
    <message>
        <source>it is not text</source>
        <translation>it is not text</translation>
    </message>
    <message>
        <source>it holds no %1 line</source>
        <translation>it holds no %1 line</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>line %1: %2</translation>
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
    <name>ReportsFolder</name>
    <message>
        <source>无法使用报告目录“%1”。
报告将写入当前目录“%2”。</source>
        <translation>Cannot use the reports folder &quot;%1&quot;.
Reports will be written to the current folder &quot;%2&quot;.</translation>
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
    <name>RunLog</name>
    <message>
        <source>预热  %1: %2s</source>
        <translation>Warm-up   %1: %2s</translation>
    </message>
    <message>
        <source>测定  %1: %2s</source>
        <translation>Timed run %1: %2s</translation>
    </message>
    <message>
        <source>平均时间: %1s</source>
        <translation>Average time: %1s</translation>
    </message>
    <message>
        <source>粘数：%1(mL/g)</source>
        <translation>Viscosity number: %1 (mL/g)</translation>
    </message>
    <message>
        <source>K值：%1</source>
        <translation>K value: %1</translation>
    </message>
    <message>
        <source>平均聚合度:</source>
        <translation>Average degree of polymerization:</translation>
    </message>
    <message>
        <source>粘度值  : %1</source>
        <translation>Intrinsic viscosity: %1</translation>
    </message>
    <message>
        <source>结果  %1: %2s</source>
        <translation>Result    %1: %2s</translation>
    </message>
    <message>
        <source>未请求测定，不记录</source>
        <translation>No run was requested; not recorded</translation>
    </message>
    <message>
        <source>%1起未收到数据</source>
        <translation>No data received since %1</translation>
    </message>
    <message>
        <source>异常</source>
        <translation>Fault</translation>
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
    <name>SerialPortUse</name>
    <message>
        <source>%1 is in use by %2; the station or another zelv-run holds the line, end it there first</source>
        <translation>%1 is in use by %2; the station or another zelv-run holds the line, end it there first</translation>
    </message>
    <message>
        <source>%1 (process %2)</source>
        <translation>%1 (process %2)</translation>
    </message>
    <message>
        <source>another program</source>
        <translation>another program</translation>
    </message>
    <message>
        <source>there is no device %1 (give it with --device or ZELV_COM1)</source>
        <translation>there is no device %1 (give it with --device or ZELV_COM1)</translation>
    </message>
    <message>
        <source>%1 cannot be opened as a serial line</source>
        <translation>%1 cannot be opened as a serial line</translation>
    </message>
    <message>
        <source>%1 is in use by another program (the station or another zelv-run); end it there first</source>
        <translation>%1 is in use by another program (the station or another zelv-run); end it there first</translation>
    </message>
    <message>
        <source>no permission to open %1 (add the user to the dialout group)</source>
        <translation>no permission to open %1 (add the user to the dialout group)</translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation>%1 cannot be opened: %2</translation>
    </message>
    <message>
        <source>another program of the station</source>
        <translation>another program of the station</translation>
    </message>
    <message>
        <source>there is no port %1 (give it with --device, e.g. --device COM3)</source>
        <translation>there is no port %1 (give it with --device, e.g. --device COM3)</translation>
    </message>
    <message>
        <source>%1 cannot be opened (system error %2)</source>
        <translation>%1 cannot be opened (system error %2)</translation>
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
    <message>
        <source>运行 %1 未通过检验（%2），审核或批准时必须填写原因。</source>
        <translation>Run %1 failed its checks (%2): a reason is required to review or approve it.</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>运行 %1 已被运行 %2 更正，不能批准；请批准更正后的运行。</source>
        <translation>Run %1 is corrected by run %2 and cannot be approved; approve the correction instead.</translation>
    </message>
    <message>
        <source>原因不能超过 %1 个字符。</source>
        <translation>The reason may hold at most %1 characters.</translation>
    </message>
    <message>
        <source>运行 %1：%2</source>
        <translation>Run %1: %2</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message numerus="yes">
        <source>……另有 %n 条运行未通过检验</source>
        <translation>
            <numerusform>… and %n more run that failed checks</numerusform>
            <numerusform>… and %n more runs that failed checks</numerusform>
        </translation>
    </message>
    <message>
        <source>以下运行未通过检验，%1时必须填写原因：</source>
        <translation>These runs failed checks; %1 needs a reason:</translation>
    </message>
    <message>
        <source>所选运行未通过检验，必须填写原因。</source>
        <translation>A chosen run failed checks: a reason is required.</translation>
    </message>
    <message>
        <source>原因不能超过 %1 个字符（现有 %2 个）。</source>
        <translation>The reason may hold at most %1 characters (it holds %2).</translation>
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
<context>
    <name>TerminalSignIn</name>
    <message>
        <source>cannot read a password from file descriptor %1: %2</source>
        <translation>cannot read a password from file descriptor %1: %2</translation>
    </message>
    <message>
        <source>%1; give the password with a file descriptor instead</source>
        <translation>%1; give the password with a file descriptor instead</translation>
    </message>
    <message>
        <source>Password for %1: </source>
        <translation>Password for %1: </translation>
    </message>
    <message>
        <source>sign-in refused: %1</source>
        <translation>sign-in refused: %1</translation>
    </message>
    <message>
        <source>not permitted: %1</source>
        <translation>not permitted: %1</translation>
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
    <message>
        <source>串口断开或测定单元%1不在线，未启动。

参数已保留；串口恢复、仪器报告该单元在线后，请确认样品仍在原位，再按“开始”。</source>
        <translation>Serial line lost or unit %1 absent: not started.

The parameters are kept. Once the serial line is back and the instrument reports the unit, check that the sample is still in place, then press Start.</translation>
    </message>
    <message>
        <source>停止测定单元%1的测定？</source>
        <translation>Stop the run of unit %1?</translation>
    </message>
</context>
<context>
    <name>WorkspacePainter</name>
    <message>
        <source>QDV-2型自动粘度测定仪</source>
        <translation>QDV-2 automatic viscometer</translation>
    </message>
    <message>
        <source>樾川仪器有限公司</source>
        <translation>Yuechuan Instruments Co., Ltd.</translation>
    </message>
</context>
<context>
    <name>qdv2-sim</name>
    <message>
        <source>Plays the QDV-2 instrument&apos;s end of the serial line for the operator station.

Without --device it opens a pseudo-terminal, prints the path of its slave as
the first line on standard output (e.g. /dev/pts/7) and serves it until SIGINT
or SIGTERM. Give the station that path (ZELV_COM1=/dev/pts/7), or use --link
for a fixed name. With --device it speaks on that serial device at 4800 8N1.

Protocol (hex, n = unit 1..6; t = flow time, IEEE single, low byte first):
  FF F0 01 00     presence query   -&gt; FF F0 p1..p6, p = n, or n|10 if absent
  FF FE 02 n W M  start unit n     -&gt; FF FE 02 n; then W warm-up and M timed
                  runs (each at most 5). Every run reports status frames
                  F0 E0 n 01 S with S = 2 3 4 5 6 7 and its time frame
                  F0 E0 n 04 t (warm-up) or F0 E0 n 02 t (timed); after the
                  last run F0 E0 n 03 M t1..tM, then status 8 and status 1.
                  A start repeated while the test runs is acknowledged
                  again, at most once per 400 ms. From the result on it is
                  a repeat of a request already served: no answer, no new
                  test, until a stop (FF FE 03 n) or a pause of 4 s in the
                  unit&apos;s starts.
  FF FE 03 n      stop unit n at once (its frames stop; the unit is idle)
  FF FE 04 00     presence confirmation: ignored, like anything else
A presence list, an acknowledgement, a garbage block and each part of a split
frame go out with at least 400 ms of silence before and after, so the host
(which ends a block at a pause of more than 200 ms) gets each as a block of its
own. Unit frames of several units may share a block.

A run takes about 16 s plus its flow time (blank time x ratio + noise); the
speed factor divides all of it, but not the 400 ms guard times.
Lists (--absent, --blank, --ratio) are comma-separated and start at unit 1;
a list shorter than six repeats its last value for the remaining units.</source>
        <translation>Plays the QDV-2 instrument&apos;s end of the serial line for the operator station.

Without --device it opens a pseudo-terminal, prints the path of its slave as
the first line on standard output (e.g. /dev/pts/7) and serves it until SIGINT
or SIGTERM. Give the station that path (ZELV_COM1=/dev/pts/7), or use --link
for a fixed name. With --device it speaks on that serial device at 4800 8N1.

Protocol (hex, n = unit 1..6; t = flow time, IEEE single, low byte first):
  FF F0 01 00     presence query   -&gt; FF F0 p1..p6, p = n, or n|10 if absent
  FF FE 02 n W M  start unit n     -&gt; FF FE 02 n; then W warm-up and M timed
                  runs (each at most 5). Every run reports status frames
                  F0 E0 n 01 S with S = 2 3 4 5 6 7 and its time frame
                  F0 E0 n 04 t (warm-up) or F0 E0 n 02 t (timed); after the
                  last run F0 E0 n 03 M t1..tM, then status 8 and status 1.
                  A start repeated while the test runs is acknowledged
                  again, at most once per 400 ms. From the result on it is
                  a repeat of a request already served: no answer, no new
                  test, until a stop (FF FE 03 n) or a pause of 4 s in the
                  unit&apos;s starts.
  FF FE 03 n      stop unit n at once (its frames stop; the unit is idle)
  FF FE 04 00     presence confirmation: ignored, like anything else
A presence list, an acknowledgement, a garbage block and each part of a split
frame go out with at least 400 ms of silence before and after, so the host
(which ends a block at a pause of more than 200 ms) gets each as a block of its
own. Unit frames of several units may share a block.

A run takes about 16 s plus its flow time (blank time x ratio + noise); the
speed factor divides all of it, but not the 400 ms guard times.
Lists (--absent, --blank, --ratio) are comma-separated and start at unit 1;
a list shorter than six repeats its last value for the remaining units.</translation>
    </message>
    <message>
        <source>Serve this serial device instead of a new pseudo-terminal.</source>
        <translation>Serve this serial device instead of a new pseudo-terminal.</translation>
    </message>
    <message>
        <source>Make a symbolic link to the pty slave here (replacing an older link; removed at exit).</source>
        <translation>Make a symbolic link to the pty slave here (replacing an older link; removed at exit).</translation>
    </message>
    <message>
        <source>Units reported absent, which then ignore every command, e.g. 2,5. Default: none.</source>
        <translation>Units reported absent, which then ignore every command, e.g. 2,5. Default: none.</translation>
    </message>
    <message>
        <source>Answer presence queries only from the Nth on; 0 never answers. Default: 1.</source>
        <translation>Answer presence queries only from the Nth on; 0 never answers. Default: 1.</translation>
    </message>
    <message>
        <source>Acknowledge (and begin) a unit&apos;s test only at its Nth StartRun; the earlier ones go unanswered. 0 never acknowledges. Default: 1.</source>
        <translation>Acknowledge (and begin) a unit&apos;s test only at its Nth StartRun; the earlier ones go unanswered. 0 never acknowledges. Default: 1.</translation>
    </message>
    <message>
        <source>Blank flow time in seconds, one value or one per unit. Default: 100.</source>
        <translation>Blank flow time in seconds, one value or one per unit. Default: 100.</translation>
    </message>
    <message>
        <source>Relative viscosity of the sample (flow time / blank time), one value or one per unit, e.g. 1.38,1.2. Default: 1.38.</source>
        <translation>Relative viscosity of the sample (flow time / blank time), one value or one per unit, e.g. 1.38,1.2. Default: 1.38.</translation>
    </message>
    <message>
        <source>Standard deviation of the Gaussian noise on each flow time, seconds. Default: 0.05.</source>
        <translation>Standard deviation of the Gaussian noise on each flow time, seconds. Default: 0.05.</translation>
    </message>
    <message>
        <source>Seed of the noise, for repeatable times. Default: a random seed.</source>
        <translation>Seed of the noise, for repeatable times. Default: a random seed.</translation>
    </message>
    <message>
        <source>Run this many times faster than the real instrument, e.g. 50. Default: 1.</source>
        <translation>Run this many times faster than the real instrument, e.g. 50. Default: 1.</translation>
    </message>
    <message>
        <source>Send this status byte once in every run, while the liquid is lifted, e.g. 0x19 (fault: upper light path).</source>
        <translation>Send this status byte once in every run, while the liquid is lifted, e.g. 0x19 (fault: upper light path).</translation>
    </message>
    <message>
        <source>Send every unit frame in two parts 500 ms apart, so that the host receives two blocks and can use neither.</source>
        <translation>Send every unit frame in two parts 500 ms apart, so that the host receives two blocks and can use neither.</translation>
    </message>
    <message>
        <source>Send a garbage block of its own in every run: 55 AA followed by a status frame (code 9) that the host must not find.</source>
        <translation>Send a garbage block of its own in every run: 55 AA followed by a status frame (code 9) that the host must not find.</translation>
    </message>
    <message>
        <source>Force the result frame&apos;s count byte to N (0..255, e.g. 6 or 128), followed by N times.</source>
        <translation>Force the result frame&apos;s count byte to N (0..255, e.g. 6 or 128), followed by N times.</translation>
    </message>
    <message>
        <source>Log every command taken and every write on standard error.</source>
        <translation>Log every command taken and every write on standard error.</translation>
    </message>
    <message>
        <source>Unexpected argument: %1</source>
        <translation>Unexpected argument: %1</translation>
    </message>
    <message>
        <source>Invalid value for --%1: %2</source>
        <translation>Invalid value for --%1: %2</translation>
    </message>
    <message>
        <source>--link makes a name for a pseudo-terminal; it cannot go with --device.</source>
        <translation>--link makes a name for a pseudo-terminal; it cannot go with --device.</translation>
    </message>
    <message>
        <source>%1 exists and is not a symbolic link</source>
        <translation>%1 exists and is not a symbolic link</translation>
    </message>
    <message>
        <source>cannot link %1: %2</source>
        <translation>cannot link %1: %2</translation>
    </message>
    <message>
        <source>
Try qdv2-sim --help.</source>
        <translation>
Try qdv2-sim --help.</translation>
    </message>
    <message>
        <source>cannot listen on %1</source>
        <translation>cannot listen on %1</translation>
    </message>
</context>
<context>
    <name>zelv-calc</name>
    <message>
        <source>usage: zelv-calc [--method M] [--mode sample|blank] --blank T0 --weight W [--json]
                 [--report FILE --at &quot;YYYY-MM-DD HH:MM&quot; --port P --unit U --tube N
                  [--sample S]] TIME...
  M        measuring method: 1 国标1:1, 2 涤纶2:3, 3 邻二氯苯, 4 聚氯乙烯 (default 1)
  T0, W    blank flow time in s and sample weight in g (sample mode)
  TIME     up to five flow times in s; negative ones count as positive
  --json   one JSON object instead of the log lines
  --report append the run&apos;s report block to FILE (the sample number only in sample mode)
       zelv-calc --correct RUN_ID --reason TEXT [--db URL] [--method M] [--blank T0]
                 [--weight W] [--json] [--user NAME [--password-fd N]] [TIME...]
  --correct recompute the recorded run RUN_ID (what is not given comes from it) and
           record the result as its correction, with the reason and the operator
  --db     the results store (default as zelv-results: ZELV_RESULTS_DB, the profile,
           else ./zelv-results.sqlite)
  --user   who corrects, once the store has accounts; the password is typed without
           echo, or is the first line read from file descriptor --password-fd N
exit status: 0 done, 1 the report could not be written, 2 bad arguments, 3 the run
could not be read or recorded, 4 the sign-in was refused or may not correct
</source>
        <translation>usage: zelv-calc [--method M] [--mode sample|blank] --blank T0 --weight W [--json]
                 [--report FILE --at &quot;YYYY-MM-DD HH:MM&quot; --port P --unit U --tube N
                  [--sample S]] TIME...
  M        measuring method: 1 GB 1:1, 2 Polyester 2:3, 3 o-Dichlorobenzene, 4 PVC (default 1)
  T0, W    blank flow time in s and sample weight in g (sample mode)
  TIME     up to five flow times in s; negative ones count as positive
  --json   one JSON object instead of the log lines
  --report append the run&apos;s report block to FILE (the sample number only in sample mode)
       zelv-calc --correct RUN_ID --reason TEXT [--db URL] [--method M] [--blank T0]
                 [--weight W] [--json] [--user NAME [--password-fd N]] [TIME...]
  --correct recompute the recorded run RUN_ID (what is not given comes from it) and
           record the result as its correction, with the reason and the operator
  --db     the results store (default as zelv-results: ZELV_RESULTS_DB, the profile,
           else ./zelv-results.sqlite)
  --user   who corrects, once the store has accounts; the password is typed without
           echo, or is the first line read from file descriptor --password-fd N
exit status: 0 done, 1 the report could not be written, 2 bad arguments, 3 the run
could not be read or recorded, 4 the sign-in was refused or may not correct
</translation>
    </message>
    <message>
        <source>%1 needs a number, not &quot;%2&quot;</source>
        <translation>%1 needs a number, not &quot;%2&quot;</translation>
    </message>
    <message>
        <source>%1 is out of the single-precision range: %2</source>
        <translation>%1 is out of the single-precision range: %2</translation>
    </message>
    <message>
        <source>at most five flow times</source>
        <translation>at most five flow times</translation>
    </message>
    <message>
        <source>a flow time</source>
        <translation>a flow time</translation>
    </message>
    <message>
        <source>--mode is sample or blank, not &quot;%1&quot;</source>
        <translation>--mode is sample or blank, not &quot;%1&quot;</translation>
    </message>
    <message>
        <source>--report needs a file name</source>
        <translation>--report needs a file name</translation>
    </message>
    <message>
        <source>--user needs a user name</source>
        <translation>--user needs a user name</translation>
    </message>
    <message>
        <source>--password-fd needs a file descriptor number</source>
        <translation>--password-fd needs a file descriptor number</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>--correct needs the run id of the run to correct</source>
        <translation>--correct needs the run id of the run to correct</translation>
    </message>
    <message>
        <source>--correct needs a --reason</source>
        <translation>--correct needs a --reason</translation>
    </message>
    <message>
        <source>a correction takes its mode and report from the run; --report and --mode do not go with --correct</source>
        <translation>a correction takes its mode and report from the run; --report and --mode do not go with --correct</translation>
    </message>
    <message>
        <source>--reason and --db belong to --correct</source>
        <translation>--reason and --db belong to --correct</translation>
    </message>
    <message>
        <source>--user and --password-fd belong to --correct</source>
        <translation>--user and --password-fd belong to --correct</translation>
    </message>
    <message>
        <source>--password-fd belongs to --user</source>
        <translation>--password-fd belongs to --user</translation>
    </message>
    <message>
        <source>--blank is needed in sample mode</source>
        <translation>--blank is needed in sample mode</translation>
    </message>
    <message>
        <source>--weight is needed in sample mode</source>
        <translation>--weight is needed in sample mode</translation>
    </message>
    <message>
        <source>--report needs --at, --port, --unit, --tube and --sample</source>
        <translation>--report needs --at, --port, --unit, --tube and --sample</translation>
    </message>
    <message>
        <source>--report needs --at, --port, --unit and --tube</source>
        <translation>--report needs --at, --port, --unit and --tube</translation>
    </message>
    <message>
        <source>--port is a port number 1..255</source>
        <translation>--port is a port number 1..255</translation>
    </message>
    <message>
        <source>--unit is a unit number 1..6</source>
        <translation>--unit is a unit number 1..6</translation>
    </message>
    <message>
        <source>--at, --port, --unit, --tube and --sample belong to --report</source>
        <translation>--at, --port, --unit, --tube and --sample belong to --report</translation>
    </message>
    <message>
        <source>--at needs a local time &quot;YYYY-MM-DD HH:MM&quot;, not &quot;%1&quot;</source>
        <translation>--at needs a local time &quot;YYYY-MM-DD HH:MM&quot;, not &quot;%1&quot;</translation>
    </message>
    <message>
        <source>cannot open the results store %1: %2</source>
        <translation>cannot open the results store %1: %2</translation>
    </message>
    <message>
        <source>there is no run %1 in the results store</source>
        <translation>there is no run %1 in the results store</translation>
    </message>
    <message>
        <source>the run %1 has no flow times to recompute</source>
        <translation>the run %1 has no flow times to recompute</translation>
    </message>
    <message>
        <source>the run %1 does not name its measuring method (an imported report); give it with --method</source>
        <translation>the run %1 does not name its measuring method (an imported report); give it with --method</translation>
    </message>
    <message>
        <source>%1 (see --help)</source>
        <translation>%1 (see --help)</translation>
    </message>
    <message>
        <source>the correction could not be recorded: %1</source>
        <translation>the correction could not be recorded: %1</translation>
    </message>
    <message>
        <source>recorded %1, correcting %2</source>
        <translation>recorded %1, correcting %2</translation>
    </message>
    <message>
        <source>the LIMS file of %1 is not queued: %2</source>
        <translation>the LIMS file of %1 is not queued: %2</translation>
    </message>
    <message>
        <source>a LIMS file cannot be written (%1); it waits in %2 for the next program that records here</source>
        <translation>a LIMS file cannot be written (%1); it waits in %2 for the next program that records here</translation>
    </message>
    <message>
        <source>the store&apos;s newest row could not be noted in %1: %2</source>
        <translation>the store&apos;s newest row could not be noted in %1: %2</translation>
    </message>
    <message>
        <source>NOT WHOLE: %1</source>
        <translation>NOT WHOLE: %1</translation>
    </message>
    <message>
        <source>the correction is not recorded: it cannot be signed (%1)</source>
        <translation>the correction is not recorded: it cannot be signed (%1)</translation>
    </message>
</context>
<context>
    <name>zelv-lab</name>
    <message>
        <source>cannot read %1: %2</source>
        <translation>cannot read %1: %2</translation>
    </message>
    <message>
        <source>%1 holds no PEM certificate</source>
        <translation>%1 holds no PEM certificate</translation>
    </message>
    <message>
        <source>%1 holds no PEM private key (RSA or EC)</source>
        <translation>%1 holds no PEM private key (RSA or EC)</translation>
    </message>
    <message>
        <source>usage: zelv-lab [--db URL] [--listen ADDR:PORT] [--token-file FILE]
                [--tls-cert FILE --tls-key FILE] [--max-streams N]
  --db           the results store (default: ZELV_RESULTS_DB, else the station&apos;s)
  --listen       where to answer (default 127.0.0.1:8080, this computer only);
                 0.0.0.0:8080 lets every computer that reaches this one read the
                 lab&apos;s results: give it a --token-file, and TLS off a closed network
  --token-file   the access token&apos;s file: a browser opens the view once with
                 ?token=TOKEN and keeps it in a cookie
  --tls-cert, --tls-key  HTTPS with this PEM certificate (chain) and private key
  --max-streams  the most live event streams open at once (default 200)
The view is read-only: it answers GET and HEAD, and changes nothing in the store.
</source>
        <translation>usage: zelv-lab [--db URL] [--listen ADDR:PORT] [--token-file FILE]
                [--tls-cert FILE --tls-key FILE] [--max-streams N]
  --db           the results store (default: ZELV_RESULTS_DB, else the station&apos;s)
  --listen       where to answer (default 127.0.0.1:8080, this computer only);
                 0.0.0.0:8080 lets every computer that reaches this one read the
                 lab&apos;s results: give it a --token-file, and TLS off a closed network
  --token-file   the access token&apos;s file: a browser opens the view once with
                 ?token=TOKEN and keeps it in a cookie
  --tls-cert, --tls-key  HTTPS with this PEM certificate (chain) and private key
  --max-streams  the most live event streams open at once (default 200)
The view is read-only: it answers GET and HEAD, and changes nothing in the store.
</translation>
    </message>
    <message>
        <source>--listen needs ADDR:PORT, such as 127.0.0.1:8080</source>
        <translation>--listen needs ADDR:PORT, such as 127.0.0.1:8080</translation>
    </message>
    <message>
        <source>--max-streams needs 1..10000</source>
        <translation>--max-streams needs 1..10000</translation>
    </message>
    <message>
        <source>--offline-after needs 1..3600 seconds</source>
        <translation>--offline-after needs 1..3600 seconds</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>--tls-cert and --tls-key go together</source>
        <translation>--tls-cert and --tls-key go together</translation>
    </message>
    <message>
        <source>zelv-lab: cannot read %1: %2</source>
        <translation>zelv-lab: cannot read %1: %2</translation>
    </message>
    <message>
        <source>zelv-lab: the token in %1 needs at least 16 characters, without spaces, commas or semicolons</source>
        <translation>zelv-lab: the token in %1 needs at least 16 characters, without spaces, commas or semicolons</translation>
    </message>
    <message>
        <source>zelv-lab: cannot listen on %1:%2: %3</source>
        <translation>zelv-lab: cannot listen on %1:%2: %3</translation>
    </message>
    <message>
        <source>zelv-lab: listening beyond this computer without --token-file: whoever reaches it reads the lab&apos;s results</source>
        <translation>zelv-lab: listening beyond this computer without --token-file: whoever reaches it reads the lab&apos;s results</translation>
    </message>
    <message>
        <source>zelv-lab: serving %1 on %2://%3:%4/</source>
        <translation>zelv-lab: serving %1 on %2://%3:%4/</translation>
    </message>
</context>
<context>
    <name>zelv-results</name>
    <message>
        <source>%1 needs a date YYYY-MM-DD, not &quot;%2&quot;</source>
        <translation>%1 needs a date YYYY-MM-DD, not &quot;%2&quot;</translation>
    </message>
    <message>
        <source>--user needs a user name</source>
        <translation>--user needs a user name</translation>
    </message>
    <message>
        <source>--password-fd needs a file descriptor number</source>
        <translation>--password-fd needs a file descriptor number</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>--password-fd belongs to --user</source>
        <translation>--password-fd belongs to --user</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>no command given</translation>
    </message>
    <message>
        <source>user needs add, list, disable, enable or passwd</source>
        <translation>user needs add, list, disable, enable or passwd</translation>
    </message>
    <message>
        <source>unknown command user %1</source>
        <translation>unknown command user %1</translation>
    </message>
    <message>
        <source>unexpected argument %1</source>
        <translation>unexpected argument %1</translation>
    </message>
    <message>
        <source>--role needs operator, reviewer or admin, separated by commas</source>
        <translation>--role needs operator, reviewer or admin, separated by commas</translation>
    </message>
    <message>
        <source>--new-password-fd needs a file descriptor number</source>
        <translation>--new-password-fd needs a file descriptor number</translation>
    </message>
    <message>
        <source>user %1 takes no %2</source>
        <translation>user %1 takes no %2</translation>
    </message>
    <message>
        <source>user %1 needs a user name</source>
        <translation>user %1 needs a user name</translation>
    </message>
    <message>
        <source>user add needs --role</source>
        <translation>user add needs --role</translation>
    </message>
    <message>
        <source>user add needs --full-name</source>
        <translation>user add needs --full-name</translation>
    </message>
    <message>
        <source>--meaning needs reviewed, approved or rejected</source>
        <translation>--meaning needs reviewed, approved or rejected</translation>
    </message>
    <message>
        <source>sign takes no %1</source>
        <translation>sign takes no %1</translation>
    </message>
    <message>
        <source>sign needs --user: who signs</source>
        <translation>sign needs --user: who signs</translation>
    </message>
    <message>
        <source>sign needs --meaning reviewed, approved or rejected</source>
        <translation>sign needs --meaning reviewed, approved or rejected</translation>
    </message>
    <message>
        <source>sign needs at least one run id</source>
        <translation>sign needs at least one run id</translation>
    </message>
    <message>
        <source>a rejection needs --reason</source>
        <translation>a rejection needs --reason</translation>
    </message>
    <message>
        <source>--format needs csv or json</source>
        <translation>--format needs csv or json</translation>
    </message>
    <message>
        <source>audit takes no %1</source>
        <translation>audit takes no %1</translation>
    </message>
    <message>
        <source>--from lies after --to</source>
        <translation>--from lies after --to</translation>
    </message>
    <message>
        <source>--expect needs a hash of 64 hexadecimal digits</source>
        <translation>--expect needs a hash of 64 hexadecimal digits</translation>
    </message>
    <message>
        <source>import needs at least one file</source>
        <translation>import needs at least one file</translation>
    </message>
    <message>
        <source>%1 takes no %2</source>
        <translation>%1 takes no %2</translation>
    </message>
    <message>
        <source>--kind needs blank, result or spread</source>
        <translation>--kind needs blank, result or spread</translation>
    </message>
    <message>
        <source>--prefix needs a sample number&apos;s beginning</source>
        <translation>--prefix needs a sample number&apos;s beginning</translation>
    </message>
    <message>
        <source>--unit needs a unit 1..6</source>
        <translation>--unit needs a unit 1..6</translation>
    </message>
    <message>
        <source>--mode needs sample or blank</source>
        <translation>--mode needs sample or blank</translation>
    </message>
    <message>
        <source>--encoding needs utf-8, utf-8-bom or gbk</source>
        <translation>--encoding needs utf-8, utf-8-bom or gbk</translation>
    </message>
    <message>
        <source>chart writes FILE.png, FILE.pdf or FILE.svg</source>
        <translation>chart writes FILE.png, FILE.pdf or FILE.svg</translation>
    </message>
    <message>
        <source>chart writes FILE.png or FILE.pdf</source>
        <translation>chart writes FILE.png or FILE.pdf</translation>
    </message>
    <message>
        <source>report writes FILE.pdf</source>
        <translation>report writes FILE.pdf</translation>
    </message>
    <message>
        <source>chart needs --kind blank, result or spread</source>
        <translation>chart needs --kind blank, result or spread</translation>
    </message>
    <message>
        <source>give --sample or --prefix, not both</source>
        <translation>give --sample or --prefix, not both</translation>
    </message>
    <message>
        <source>chart --kind result needs --sample or --prefix</source>
        <translation>chart --kind result needs --sample or --prefix</translation>
    </message>
    <message>
        <source>--prefix and the baseline belong to chart --kind result</source>
        <translation>--prefix and the baseline belong to chart --kind result</translation>
    </message>
    <message>
        <source>--baseline-from lies after --baseline-to</source>
        <translation>--baseline-from lies after --baseline-to</translation>
    </message>
    <message>
        <source>unknown command %1</source>
        <translation>unknown command %1</translation>
    </message>
    <message>
        <source>the output is incomplete</source>
        <translation>the output is incomplete</translation>
    </message>
    <message>
        <source>what reached %1 is incomplete</source>
        <translation>what reached %1 is incomplete</translation>
    </message>
    <message>
        <source>%1 is left as it was</source>
        <translation>%1 is left as it was</translation>
    </message>
    <message>
        <source>no file was made</source>
        <translation>no file was made</translation>
    </message>
    <message>
        <source>zelv-results: cannot read the store: %1</source>
        <translation>zelv-results: cannot read the store: %1</translation>
    </message>
    <message>
        <source>standard output</source>
        <translation>standard output</translation>
    </message>
    <message>
        <source>zelv-results: cannot write %1: %2</source>
        <translation>zelv-results: cannot write %1: %2</translation>
    </message>
    <message>
        <source>zelv-results: cannot read the store: %1; %2</source>
        <translation>zelv-results: cannot read the store: %1; %2</translation>
    </message>
    <message>
        <source>zelv-results: GBK cannot hold the %1 of row %2 (run %3): &quot;%4&quot;; %5; export with --encoding utf-8-bom instead</source>
        <translation>zelv-results: GBK cannot hold the %1 of row %2 (run %3): &quot;%4&quot;; %5; export with --encoding utf-8-bom instead</translation>
    </message>
    <message>
        <source>zelv-results: cannot write %1: %2; %3</source>
        <translation>zelv-results: cannot write %1: %2; %3</translation>
    </message>
    <message>
        <source>zelv-results: cannot write %1: there is no folder %2</source>
        <translation>zelv-results: cannot write %1: there is no folder %2</translation>
    </message>
    <message>
        <source>zelv-results: cannot write %1</source>
        <translation>zelv-results: cannot write %1</translation>
    </message>
    <message>
        <source>zelv-results: cannot read the witness in %1: %2</source>
        <translation>zelv-results: cannot read the witness in %1: %2</translation>
    </message>
    <message>
        <source>zelv-results: cannot read %1: %2</source>
        <translation>zelv-results: cannot read %1: %2</translation>
    </message>
    <message>
        <source>refused the block at line %1</source>
        <translation>refused the block at line %1</translation>
    </message>
    <message>
        <source>could not commit</source>
        <translation>could not commit</translation>
    </message>
    <message>
        <source>zelv-results: %1: the store %2: %3; the blocks from line %4 on were not added</source>
        <translation>zelv-results: %1: the store %2: %3; the blocks from line %4 on were not added</translation>
    </message>
    <message>
        <source>zelv-results: %1: skipped the block at line %2: %3</source>
        <translation>zelv-results: %1: skipped the block at line %2: %3</translation>
    </message>
    <message>
        <source>zelv-results: %1 is not a report file: %2</source>
        <translation>zelv-results: %1 is not a report file: %2</translation>
    </message>
    <message>
        <source>zelv-results: cannot read %1 to its end: %2</source>
        <translation>zelv-results: cannot read %1 to its end: %2</translation>
    </message>
    <message>
        <source>New password for %1: </source>
        <translation>New password for %1: </translation>
    </message>
    <message>
        <source>Type it again: </source>
        <translation>Type it again: </translation>
    </message>
    <message>
        <source>zelv-results: the two passwords differ; nothing was changed</source>
        <translation>zelv-results: the two passwords differ; nothing was changed</translation>
    </message>
    <message>
        <source>zelv-results: %1: %2</source>
        <translation>zelv-results: %1: %2</translation>
    </message>
    <message>
        <source>zelv-results: %1</source>
        <translation>zelv-results: %1</translation>
    </message>
    <message>
        <source>not permitted</source>
        <translation>not permitted</translation>
    </message>
    <message>
        <source>zelv-results: cannot read the accounts: %1</source>
        <translation>zelv-results: cannot read the accounts: %1</translation>
    </message>
    <message>
        <source>Password to sign as %1: </source>
        <translation>Password to sign as %1: </translation>
    </message>
    <message>
        <source>not signed</source>
        <translation>not signed</translation>
    </message>
    <message>
        <source>zelv-results: not signed: %1</source>
        <translation>zelv-results: not signed: %1</translation>
    </message>
    <message>
        <source>zelv-results: the signature could not be recorded: %1</source>
        <translation>zelv-results: the signature could not be recorded: %1</translation>
    </message>
    <message>
        <source>zelv-results: the LIMS file of %1 is not queued: %2</source>
        <translation>zelv-results: the LIMS file of %1 is not queued: %2</translation>
    </message>
    <message>
        <source>zelv-results: a LIMS file cannot be written (%1); it waits in %2 for the next program that records here</source>
        <translation>zelv-results: a LIMS file cannot be written (%1); it waits in %2 for the next program that records here</translation>
    </message>
    <message>
        <source>zelv-results: there is no results store %1</source>
        <translation>zelv-results: there is no results store %1</translation>
    </message>
    <message>
        <source>zelv-results: cannot open the results store %1: %2</source>
        <translation>zelv-results: cannot open the results store %1: %2</translation>
    </message>
    <message>
        <source>Password for %1: </source>
        <translation>Password for %1: </translation>
    </message>
    <message>
        <source>sign-in refused</source>
        <translation>sign-in refused</translation>
    </message>
    <message>
        <source>%1: %2 points
</source>
        <translation>%1: %2 points
</translation>
    </message>
    <message>
        <source>%1: %2 runs
</source>
        <translation>%1: %2 runs
</translation>
    </message>
    <message>
        <source>broken at row %1 (event %2): %3
</source>
        <translation>broken at row %1 (event %2): %3
</translation>
    </message>
    <message>
        <source>broken at row %1 (run %2): %3
</source>
        <translation>broken at row %1 (run %2): %3
</translation>
    </message>
    <message>
        <source>NOT WHOLE: %1
</source>
        <translation>NOT WHOLE: %1
</translation>
    </message>
    <message>
        <source>NOT WHOLE: the chain holds no row with the expected hash %1
</source>
        <translation>NOT WHOLE: the chain holds no row with the expected hash %1
</translation>
    </message>
    <message>
        <source>expected hash %1: row %2
</source>
        <translation>expected hash %1: row %2
</translation>
    </message>
    <message>
        <source>whole: %1 rows, head %2
</source>
        <translation>whole: %1 rows, head %2
</translation>
    </message>
    <message>
        <source>%1: %2 added, %3 already there, %4 skipped
</source>
        <translation>%1: %2 added, %3 already there, %4 skipped
</translation>
    </message>
    <message>
        <source>account %1 disabled
</source>
        <translation>account %1 disabled
</translation>
    </message>
    <message>
        <source>account %1 enabled
</source>
        <translation>account %1 enabled
</translation>
    </message>
    <message>
        <source>account %1 added (%2)
</source>
        <translation>account %1 added (%2)
</translation>
    </message>
    <message>
        <source>password of %1 changed
</source>
        <translation>password of %1 changed
</translation>
    </message>
    <message>
        <source>%1 needs -o FILE</source>
        <translation>%1 needs -o FILE</translation>
    </message>
    <message>
        <source>--trust needs a fingerprint of 32 hexadecimal digits</source>
        <translation>--trust needs a fingerprint of 32 hexadecimal digits</translation>
    </message>
    <message>
        <source>verify takes only --expect HASH and --trust FINGERPRINT, not %1</source>
        <translation>verify takes only --expect HASH and --trust FINGERPRINT, not %1</translation>
    </message>
    <message>
        <source>NOT SIGNED: row %1 (event %2): %3
</source>
        <translation>NOT SIGNED: row %1 (event %2): %3
</translation>
    </message>
    <message>
        <source>NOT AS SIGNED: account %1: %2
</source>
        <translation>NOT AS SIGNED: account %1: %2
</translation>
    </message>
    <message>
        <source>unsigned (older): %1 signatures and account changes recorded before the store moved to signed records
</source>
        <translation>unsigned (older): %1 signatures and account changes recorded before the store moved to signed records
</translation>
    </message>
    <message>
        <source>signed: %1 signatures and account changes checked
</source>
        <translation>signed: %1 signatures and account changes checked
</translation>
    </message>
    <message>
        <source>NOT WHOLE: the store has no trust root; expected %1
</source>
        <translation>NOT WHOLE: the store has no trust root; expected %1
</translation>
    </message>
    <message>
        <source>trust root %1: not checked (give it with --trust)
</source>
        <translation>trust root %1: not checked (give it with --trust)
</translation>
    </message>
    <message>
        <source>NOT WHOLE: the trust root is %1, not %2: the accounts were made anew
</source>
        <translation>NOT WHOLE: the trust root is %1, not %2: the accounts were made anew
</translation>
    </message>
    <message>
        <source>trust root %1: as given
</source>
        <translation>trust root %1: as given
</translation>
    </message>
    <message>
        <source>trust root (the first admin&apos;s key fingerprint): %1
Note it down away from this store; check the store with
  zelv-results verify --trust &quot;%1&quot;
</source>
        <translation>trust root (the first admin&apos;s key fingerprint): %1
Note it down away from this store; check the store with
  zelv-results verify --trust &quot;%1&quot;
</translation>
    </message>
    <message>
        <source>no trust root yet: the first admin has not signed in since the store moved to signed records
</source>
        <translation>no trust root yet: the first admin has not signed in since the store moved to signed records
</translation>
    </message>
    <message>
        <source>setup-roles takes no %1</source>
        <translation>setup-roles takes no %1</translation>
    </message>
    <message>
        <source>--owner, --station and --reviewer need three different names</source>
        <translation>--owner, --station and --reviewer need three different names</translation>
    </message>
    <message>
        <source>zelv-results: setup-roles --apply needs a PostgreSQL store (--db postgresql://...)</source>
        <translation>zelv-results: setup-roles --apply needs a PostgreSQL store (--db postgresql://...)</translation>
    </message>
    <message>
        <source>zelv-results: the roles could not be set up on %1: %2</source>
        <translation>zelv-results: the roles could not be set up on %1: %2</translation>
    </message>
    <message>
        <source>roles set up on %1: owner %2, station %3, reviewer %4
</source>
        <translation>roles set up on %1: owner %2, station %3, reviewer %4
</translation>
    </message>
    <message>
        <source>zelv-results: the store&apos;s newest row could not be noted in %1: %2</source>
        <translation>zelv-results: the store&apos;s newest row could not be noted in %1: %2</translation>
    </message>
    <message>
        <source>zelv-results: NOT WHOLE: %1</source>
        <translation>zelv-results: NOT WHOLE: %1</translation>
    </message>
    <message>
        <source>usage: zelv-results [--db URL] export [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--tube T]
                    [--sample S] [--unit N] [--mode sample|blank] [--format csv|json]
                    [--encoding utf-8|utf-8-bom|gbk] [-o FILE|-]
       zelv-results [--db URL] verify [--expect HASH] [--trust FINGERPRINT]
       zelv-results [--db URL] import FILE...
       zelv-results [--db URL] chart --kind blank|result|spread [filters]
                    [--sample S|--prefix P] [--baseline-from YYYY-MM-DD]
                    [--baseline-to YYYY-MM-DD] -o FILE.png|.pdf|.svg
       zelv-results [--db URL] report [filters] -o FILE.pdf
       zelv-results [--db URL] [--user NAME [--password-fd N]] user add NAME
                    --role operator[,reviewer][,admin] --full-name TEXT
                    [--new-password-fd M]
       zelv-results [--user NAME [--password-fd N]] user list
       zelv-results [--user NAME [--password-fd N]] user disable|enable NAME
       zelv-results [--user NAME [--password-fd N]] user passwd NAME
                    [--new-password-fd M]
       zelv-results [--db URL] --user NAME [--password-fd N] sign
                    --meaning reviewed|approved|rejected [--reason TEXT] RUN_ID...
       zelv-results [--db URL] audit [--from YYYY-MM-DD] [--to YYYY-MM-DD]
                    [--user NAME] [--format csv|json]
       zelv-results [--db URL] setup-roles [--owner NAME] [--station NAME]
                    [--reviewer NAME] [--apply]
       zelv-results [--db URL] station list
       zelv-results [--db URL] --user NAME [--password-fd N] station trust HOST PORT
                    FINGERPRINT
       zelv-results station key [PORT]
  filters: --from, --to, --tube, --sample, --unit, --mode as for export
  verify: checks every row&apos;s hash and the chain; also that the chain still holds
        the newest row this folder&apos;s programs saw in the store (the witness in
        ./zelv-results-outbox.sqlite) and, with --expect, a hash noted down earlier;
        every signature and account change against its signer&apos;s key, and the
        accounts against their events; with --trust, the store&apos;s trust root (the
        first admin&apos;s key fingerprint, printed when that account was made)
  chart --kind result: one product&apos;s result by --sample or --prefix, with limits
        from the baseline period (default: its first 20 results)
  --db  the results store: postgresql://user@host:5432/db?sslmode=require, or an
        SQLite file; default ZELV_RESULTS_DB, else the profile&apos;s Results/Database,
        else ./zelv-results.sqlite. Passwords come from PGPASSWORD or ~/.pgpass.
  --user  who acts, once the store has accounts; the password is typed without
        echo, or is the first line read from file descriptor --password-fd N
  user add: the store&apos;s first account must be an admin and needs no --user;
        after that an admin adds accounts. The new password is typed twice, or
        is a line from --new-password-fd M. passwd: an admin, or the user
        themselves
  sign: signs runs of other people with a meaning (a rejection needs --reason,
        and so does a review or approval of a run that failed a check; at most
        2000 characters); the password is asked for again. A run that a later
        run corrects is not approved. export gives each run&apos;s review_state,
        approved_by and approved_at once the store has accounts
  audit: the signatures, account changes, setting changes and refused sign-ins,
        signatures and actions of the history; --user here names whose events
        to list
  setup-roles: prints the SQL of a PostgreSQL store&apos;s roles (default zelv_owner,
        zelv_station, zelv_reviewer); --apply runs it on --db as a superuser and
        has the owner make or migrate the schema
  station: each station (host and port) signs its runs with a key of its own;
        key prints this computer&apos;s key for PORT (default: the profile&apos;s port),
        list the keys the runs carry, trust registers one (an admin, once per
        station, after comparing the fingerprint with the station&apos;s)
exit status: 0 done, 1 the chain is broken, 2 bad arguments, 3 the store or a file
could not be used, 4 the sign-in was refused or the account may not do this
</source>
        <translation>usage: zelv-results [--db URL] export [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--tube T]
                    [--sample S] [--unit N] [--mode sample|blank] [--format csv|json]
                    [--encoding utf-8|utf-8-bom|gbk] [-o FILE|-]
       zelv-results [--db URL] verify [--expect HASH] [--trust FINGERPRINT]
       zelv-results [--db URL] import FILE...
       zelv-results [--db URL] chart --kind blank|result|spread [filters]
                    [--sample S|--prefix P] [--baseline-from YYYY-MM-DD]
                    [--baseline-to YYYY-MM-DD] -o FILE.png|.pdf|.svg
       zelv-results [--db URL] report [filters] -o FILE.pdf
       zelv-results [--db URL] [--user NAME [--password-fd N]] user add NAME
                    --role operator[,reviewer][,admin] --full-name TEXT
                    [--new-password-fd M]
       zelv-results [--user NAME [--password-fd N]] user list
       zelv-results [--user NAME [--password-fd N]] user disable|enable NAME
       zelv-results [--user NAME [--password-fd N]] user passwd NAME
                    [--new-password-fd M]
       zelv-results [--db URL] --user NAME [--password-fd N] sign
                    --meaning reviewed|approved|rejected [--reason TEXT] RUN_ID...
       zelv-results [--db URL] audit [--from YYYY-MM-DD] [--to YYYY-MM-DD]
                    [--user NAME] [--format csv|json]
       zelv-results [--db URL] setup-roles [--owner NAME] [--station NAME]
                    [--reviewer NAME] [--apply]
       zelv-results [--db URL] station list
       zelv-results [--db URL] --user NAME [--password-fd N] station trust HOST PORT
                    FINGERPRINT
       zelv-results station key [PORT]
  filters: --from, --to, --tube, --sample, --unit, --mode as for export
  verify: checks every row&apos;s hash and the chain; also that the chain still holds
        the newest row this folder&apos;s programs saw in the store (the witness in
        ./zelv-results-outbox.sqlite) and, with --expect, a hash noted down earlier;
        every signature and account change against its signer&apos;s key, and the
        accounts against their events; with --trust, the store&apos;s trust root (the
        first admin&apos;s key fingerprint, printed when that account was made)
  chart --kind result: one product&apos;s result by --sample or --prefix, with limits
        from the baseline period (default: its first 20 results)
  --db  the results store: postgresql://user@host:5432/db?sslmode=require, or an
        SQLite file; default ZELV_RESULTS_DB, else the profile&apos;s Results/Database,
        else ./zelv-results.sqlite. Passwords come from PGPASSWORD or ~/.pgpass.
  --user  who acts, once the store has accounts; the password is typed without
        echo, or is the first line read from file descriptor --password-fd N
  user add: the store&apos;s first account must be an admin and needs no --user;
        after that an admin adds accounts. The new password is typed twice, or
        is a line from --new-password-fd M. passwd: an admin, or the user
        themselves
  sign: signs runs of other people with a meaning (a rejection needs --reason,
        and so does a review or approval of a run that failed a check; at most
        2000 characters); the password is asked for again. A run that a later
        run corrects is not approved. export gives each run&apos;s review_state,
        approved_by and approved_at once the store has accounts
  audit: the signatures, account changes, setting changes and refused sign-ins,
        signatures and actions of the history; --user here names whose events
        to list
  setup-roles: prints the SQL of a PostgreSQL store&apos;s roles (default zelv_owner,
        zelv_station, zelv_reviewer); --apply runs it on --db as a superuser and
        has the owner make or migrate the schema
  station: each station (host and port) signs its runs with a key of its own;
        key prints this computer&apos;s key for PORT (default: the profile&apos;s port),
        list the keys the runs carry, trust registers one (an admin, once per
        station, after comparing the fingerprint with the station&apos;s)
exit status: 0 done, 1 the chain is broken, 2 bad arguments, 3 the store or a file
could not be used, 4 the sign-in was refused or the account may not do this
</translation>
    </message>
    <message>
        <source>station needs list, trust or key</source>
        <translation>station needs list, trust or key</translation>
    </message>
    <message>
        <source>station list takes no arguments</source>
        <translation>station list takes no arguments</translation>
    </message>
    <message>
        <source>station trust needs HOST PORT FINGERPRINT (32 hexadecimal digits)</source>
        <translation>station trust needs HOST PORT FINGERPRINT (32 hexadecimal digits)</translation>
    </message>
    <message>
        <source>station trust needs --user: the admin who registers it</source>
        <translation>station trust needs --user: the admin who registers it</translation>
    </message>
    <message>
        <source>station key takes one PORT</source>
        <translation>station key takes one PORT</translation>
    </message>
    <message>
        <source>unknown command station %1</source>
        <translation>unknown command station %1</translation>
    </message>
    <message>
        <source>NOT SIGNED: row %1 (run %2): %3
</source>
        <translation>NOT SIGNED: row %1 (run %2): %3
</translation>
    </message>
    <message>
        <source>station-signed: %1 runs, each signed by its station&apos;s registered key
</source>
        <translation>station-signed: %1 runs, each signed by its station&apos;s registered key
</translation>
    </message>
    <message>
        <source>%1 runs signed by station keys no admin registered (zelv-results station trust):
</source>
        <translation>%1 runs signed by station keys no admin registered (zelv-results station trust):
</translation>
    </message>
    <message>
        <source>unsigned (older): %1 runs recorded before stations signed their runs
</source>
        <translation>unsigned (older): %1 runs recorded before stations signed their runs
</translation>
    </message>
    <message>
        <source>imported: %1 runs read from report files; nothing but the report file vouches for them
</source>
        <translation>imported: %1 runs read from report files; nothing but the report file vouches for them
</translation>
    </message>
    <message>
        <source>registered by %1 at %2</source>
        <translation>registered by %1 at %2</translation>
    </message>
    <message>
        <source>NOT REGISTERED</source>
        <translation>NOT REGISTERED</translation>
    </message>
    <message>
        <source>%1 %2 key %3: %4 runs, %5 to %6; %7
</source>
        <translation>%1 %2 key %3: %4 runs, %5 to %6; %7
</translation>
    </message>
    <message>
        <source>%1 %2 key %3: no runs yet; %4
</source>
        <translation>%1 %2 key %3: no runs yet; %4
</translation>
    </message>
    <message>
        <source>no station has signed a run yet
</source>
        <translation>no station has signed a run yet
</translation>
    </message>
    <message>
        <source>zelv-results: no run of station %1 %2 is signed by the key %3 (see zelv-results station list)</source>
        <translation>zelv-results: no run of station %1 %2 is signed by the key %3 (see zelv-results station list)</translation>
    </message>
    <message>
        <source>the key is not registered</source>
        <translation>the key is not registered</translation>
    </message>
    <message>
        <source>station %1 %2: key %3 registered by %4
</source>
        <translation>station %1 %2: key %3 registered by %4
</translation>
    </message>
    <message>
        <source>%1 %2 key %3 (in %4)
</source>
        <translation>%1 %2 key %3 (in %4)
</translation>
    </message>
</context>
<context>
    <name>zelv-run</name>
    <message>
        <source>usage: zelv-run [--device PATH] [--port 1|2] [--method 1|2|3|4] [--tube-file PATH]
                [--json] [--timeout SECONDS] [--trace FILE]
                [--user NAME [--password-fd N]] UNIT...
  UNIT = N:tube=T[,sample=S][,blank=T0][,weight=W][,mode=sample|blank]
           [,preheat=P][,measure=M]
  N          unit 1..6; several units run at once
  T, S       tube number, sample number (default: the unit&apos;s default)
  T0, W      blank time in s (sample mode; default: the tube&apos;s stored one), sample weight in g
  P, M       warm-up and timed runs (default 2 and 3; 2 and 5 for mode=blank)
  --device   serial device (default: port 1&apos;s, as the station opens it)
  --port     the port the reports name, and its device (default 1)
  --method   1 国标1:1, 2 涤纶2:3, 3 邻二氯苯, 4 聚氯乙烯 (default: the station&apos;s)
  --tube-file  the tube list (default: the station&apos;s qdv2.sav)
  --json     at the end one JSON object per unit on its own line
  --timeout  give up after this many seconds (default 1800)
  --trace    append every block sent and received to FILE: time, tx/rx, hex, meaning
  --user     the operator, once the results store has accounts; the password is
             typed without echo, or is the first line read from --password-fd N
Each log line prints as &quot;U&lt;n&gt; &lt;text&gt;&quot;; reports go to the current folder.
Exit status: 0 every unit delivered a result, 2 bad arguments, 4 the sign-in was
refused or the account may not run tests, 3 otherwise.
</source>
        <translation>usage: zelv-run [--device PATH] [--port 1|2] [--method 1|2|3|4] [--tube-file PATH]
                [--json] [--timeout SECONDS] [--trace FILE]
                [--user NAME [--password-fd N]] UNIT...
  UNIT = N:tube=T[,sample=S][,blank=T0][,weight=W][,mode=sample|blank]
           [,preheat=P][,measure=M]
  N          unit 1..6; several units run at once
  T, S       tube number, sample number (default: the unit&apos;s default)
  T0, W      blank time in s (sample mode; default: the tube&apos;s stored one), sample weight in g
  P, M       warm-up and timed runs (default 2 and 3; 2 and 5 for mode=blank)
  --device   serial device (default: port 1&apos;s, as the station opens it)
  --port     the port the reports name, and its device (default 1)
  --method   1 GB 1:1, 2 Polyester 2:3, 3 o-Dichlorobenzene, 4 PVC (default: the station&apos;s)
  --tube-file  the tube list (default: the station&apos;s qdv2.sav)
  --json     at the end one JSON object per unit on its own line
  --timeout  give up after this many seconds (default 1800)
  --trace    append every block sent and received to FILE: time, tx/rx, hex, meaning
  --user     the operator, once the results store has accounts; the password is
             typed without echo, or is the first line read from --password-fd N
Each log line prints as &quot;U&lt;n&gt; &lt;text&gt;&quot;; reports go to the current folder.
Exit status: 0 every unit delivered a result, 2 bad arguments, 4 the sign-in was
refused or the account may not run tests, 3 otherwise.
</translation>
    </message>
    <message>
        <source>a unit is N:tube=T[,...], not &quot;%1&quot;</source>
        <translation>a unit is N:tube=T[,...], not &quot;%1&quot;</translation>
    </message>
    <message>
        <source>the unit number</source>
        <translation>the unit number</translation>
    </message>
    <message>
        <source>the unit number is 1..6, not %1</source>
        <translation>the unit number is 1..6, not %1</translation>
    </message>
    <message>
        <source>unit %1: unknown item &quot;%2&quot;</source>
        <translation>unit %1: unknown item &quot;%2&quot;</translation>
    </message>
    <message>
        <source>unit %1: %2 given twice</source>
        <translation>unit %1: %2 given twice</translation>
    </message>
    <message>
        <source>unit %1 needs tube=T</source>
        <translation>unit %1 needs tube=T</translation>
    </message>
    <message>
        <source>unit %1: mode is sample or blank, not &quot;%2&quot;</source>
        <translation>unit %1: mode is sample or blank, not &quot;%2&quot;</translation>
    </message>
    <message>
        <source>unit %1: weight belongs to a sample run</source>
        <translation>unit %1: weight belongs to a sample run</translation>
    </message>
    <message>
        <source>unit %1 named twice</source>
        <translation>unit %1 named twice</translation>
    </message>
    <message>
        <source>--device needs a device path</source>
        <translation>--device needs a device path</translation>
    </message>
    <message>
        <source>--port is 1 or 2</source>
        <translation>--port is 1 or 2</translation>
    </message>
    <message>
        <source>--method is 1, 2, 3 or 4</source>
        <translation>--method is 1, 2, 3 or 4</translation>
    </message>
    <message>
        <source>--tube-file needs a file name</source>
        <translation>--tube-file needs a file name</translation>
    </message>
    <message>
        <source>--trace needs a file name</source>
        <translation>--trace needs a file name</translation>
    </message>
    <message>
        <source>--user needs a user name</source>
        <translation>--user needs a user name</translation>
    </message>
    <message>
        <source>--password-fd needs a file descriptor number</source>
        <translation>--password-fd needs a file descriptor number</translation>
    </message>
    <message>
        <source>--timeout is a number of seconds, at least 1</source>
        <translation>--timeout is a number of seconds, at least 1</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>name at least one unit</source>
        <translation>name at least one unit</translation>
    </message>
    <message>
        <source>--password-fd belongs to --user</source>
        <translation>--password-fd belongs to --user</translation>
    </message>
    <message>
        <source>U%1 异常 %2</source>
        <translation>U%1 fault %2</translation>
    </message>
    <message>
        <source>U%1 %2</source>
        <translation>U%1 %2</translation>
    </message>
    <message>
        <source>the instrument on %1 does not answer</source>
        <translation>the instrument on %1 does not answer</translation>
    </message>
    <message>
        <source>ended from outside; the running units are stopped</source>
        <translation>ended from outside; the running units are stopped</translation>
    </message>
    <message>
        <source>the instrument reports unit %1 absent; nothing started</source>
        <translation>the instrument reports unit %1 absent; nothing started</translation>
    </message>
    <message>
        <source>no result within %1 s; the running units are stopped</source>
        <translation>no result within %1 s; the running units are stopped</translation>
    </message>
    <message>
        <source>the line to %1 was lost (%2)</source>
        <translation>the line to %1 was lost (%2)</translation>
    </message>
    <message>
        <source>the tube file %1 could not be written</source>
        <translation>the tube file %1 could not be written</translation>
    </message>
    <message>
        <source>%1 result(s) wait in %2 for the results store</source>
        <translation>%1 result(s) wait in %2 for the results store</translation>
    </message>
    <message>
        <source>%1 result(s) wait in %2 for the LIMS folder</source>
        <translation>%1 result(s) wait in %2 for the LIMS folder</translation>
    </message>
    <message>
        <source>the results store %1 has no accounts; there is nobody to sign in as</source>
        <translation>the results store %1 has no accounts; there is nobody to sign in as</translation>
    </message>
    <message>
        <source>the sign-in cannot be checked: the results store cannot be used (%1)</source>
        <translation>the sign-in cannot be checked: the results store cannot be used (%1)</translation>
    </message>
    <message>
        <source>%1 (see --help)</source>
        <translation>%1 (see --help)</translation>
    </message>
    <message>
        <source>the trace file %1 cannot be opened: %2 (see --help)</source>
        <translation>the trace file %1 cannot be opened: %2 (see --help)</translation>
    </message>
    <message>
        <source>tracing stopped: %1</source>
        <translation>tracing stopped: %1</translation>
    </message>
    <message>
        <source>the results store cannot be reached (%1); results wait in %2</source>
        <translation>the results store cannot be reached (%1); results wait in %2</translation>
    </message>
    <message>
        <source>results cannot be put in %1 (%2); they are lost if the store cannot take them before the end</source>
        <translation>results cannot be put in %1 (%2); they are lost if the store cannot take them before the end</translation>
    </message>
    <message>
        <source>a LIMS file cannot be written (%1); results wait in %2 and are tried again</source>
        <translation>a LIMS file cannot be written (%1); results wait in %2 and are tried again</translation>
    </message>
    <message>
        <source>WARNING: %1</source>
        <translation>WARNING: %1</translation>
    </message>
    <message numerus="yes">
        <source>appended %n report block(s) that an earlier program ended before writing; their results are recorded</source>
        <translation>
            <numerusform>appended %n report block that an earlier program ended before writing; its result is recorded</numerusform>
            <numerusform>appended %n report blocks that an earlier program ended before writing; their results are recorded</numerusform>
        </translation>
    </message>
    <message>
        <source>U%1 tube: a tube number is digits only, not &quot;%2&quot;</source>
        <translation>U%1 tube: a tube number is digits only, not &quot;%2&quot;</translation>
    </message>
    <message>
        <source>WARNING: the results store&apos;s trust root (its first admin&apos;s key fingerprint) changed from %1 to %2: its accounts may have been replaced; check it with zelv-results verify --trust</source>
        <translation>WARNING: the results store&apos;s trust root (its first admin&apos;s key fingerprint) changed from %1 to %2: its accounts may have been replaced; check it with zelv-results verify --trust</translation>
    </message>
    <message>
        <source>WARNING: run %1 is kept in %2 and not recorded in the store: %3</source>
        <translation>WARNING: run %1 is kept in %2 and not recorded in the store: %3</translation>
    </message>
    <message>
        <source>WARNING: the station&apos;s key cannot be used (%1); its runs wait unsigned in %2 and do not reach the store</source>
        <translation>WARNING: the station&apos;s key cannot be used (%1); its runs wait unsigned in %2 and do not reach the store</translation>
    </message>
</context>
</TS>
