<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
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
</context>
<context>
    <name>ChartCanvas</name>
    <message>
        <source>图表组件 %1 无法加载：%2</source>
        <translation>The chart component %1 could not be loaded: %2</translation>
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
</context>
<context>
    <name>zelv-results</name>
    <message>
        <source>usage: zelv-results [--db URL] export [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--tube T]
                    [--sample S] [--unit N] [--mode sample|blank] [--format csv|json]
                    [--encoding utf-8|utf-8-bom|gbk] [-o FILE|-]
       zelv-results [--db URL] verify [--expect HASH]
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
  filters: --from, --to, --tube, --sample, --unit, --mode as for export
  verify: checks every row&apos;s hash and the chain; also that the chain still holds
        the newest row this folder&apos;s programs saw in the store (the witness in
        ./zelv-results-outbox.sqlite) and, with --expect, a hash noted down earlier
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
  sign: signs runs of other people with a meaning (a rejection needs --reason);
        the password is asked for again. export gives each run&apos;s review_state,
        approved_by and approved_at once the store has accounts
  audit: the signatures, account changes, refused sign-ins and setting changes
        of the history; --user here names whose events to list
exit status: 0 done, 1 the chain is broken, 2 bad arguments, 3 the store or a file
could not be used, 4 the sign-in was refused or the account may not do this
</source>
        <translation>usage: zelv-results [--db URL] export [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--tube T]
                    [--sample S] [--unit N] [--mode sample|blank] [--format csv|json]
                    [--encoding utf-8|utf-8-bom|gbk] [-o FILE|-]
       zelv-results [--db URL] verify [--expect HASH]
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
  filters: --from, --to, --tube, --sample, --unit, --mode as for export
  verify: checks every row&apos;s hash and the chain; also that the chain still holds
        the newest row this folder&apos;s programs saw in the store (the witness in
        ./zelv-results-outbox.sqlite) and, with --expect, a hash noted down earlier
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
  sign: signs runs of other people with a meaning (a rejection needs --reason);
        the password is asked for again. export gives each run&apos;s review_state,
        approved_by and approved_at once the store has accounts
  audit: the signatures, account changes, refused sign-ins and setting changes
        of the history; --user here names whose events to list
exit status: 0 done, 1 the chain is broken, 2 bad arguments, 3 the store or a file
could not be used, 4 the sign-in was refused or the account may not do this
</translation>
    </message>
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
        <source>verify takes only --expect HASH, not %1</source>
        <translation>verify takes only --expect HASH, not %1</translation>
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
</context>
</TS>
