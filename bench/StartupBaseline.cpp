// The least a Qt program with a window can do at start-up to talk to the
// instrument: show a bare main window, open the port as the station does and
// write the first PresenceQuery. startup_bench times it beside the station, so
// the station's own start-up cost is told apart from Qt's and the machine's.
#include <QApplication>
#include <QMainWindow>
#include <QSerialPort>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.showMaximized();
    QSerialPort port(qEnvironmentVariable("ZELV_COM1"));
    port.setBaudRate(4800);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::ReadWrite))
        return 1;
    port.write(QByteArray::fromHex("FFF00100"));
    port.flush();
    return app.exec();
}
