/*
 * Finds the factory that makes chart canvases, loading the chart module when first needed. A
 * factory set by useChartCanvasFactory() goes first; otherwise moduleFactory() tries its folders
 * in order and keeps the first match in g_loaded. These are plain globals without a lock, so calls
 * belong in one thread.
 */
#include "reports/ChartCanvas.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>
#include <QStringList>

namespace {
// Not deleted here: whoever sets it keeps it alive.
ChartCanvasFactory* g_factory = nullptr;
QString g_moduleFolder;
// The module's factory, once loaded; the module stays loaded, as its
// canvases may live as long as the program.
ChartCanvasFactory* g_loaded = nullptr;

constexpr auto kModuleName = "zelv-charts";

// A failure is not remembered, so the next call searches again.
ChartCanvasFactory* moduleFactory(QString* error) {
    if (g_loaded)
        return g_loaded;
    QStringList folders;
    if (!g_moduleFolder.isEmpty()) {
        folders << g_moduleFolder;
    } else {
        const QDir program(QCoreApplication::applicationDirPath());
        folders << program.path() << program.filePath(QStringLiteral("../lib/zelv"));
    }
    QStringList reasons;
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(QLatin1String(kModuleName));
        QPluginLoader loader(path);
        QObject* instance = loader.instance();
        // Null when loading failed, and also when the module offers another interface.
        if (auto* factory = qobject_cast<ChartCanvasFactory*>(instance)) {
            g_loaded = factory;
            return g_loaded;
        }
        reasons << loader.errorString();
    }
    if (error)
        *error = QCoreApplication::translate("ChartCanvas", "图表组件 %1 无法加载：%2")
                     .arg(QLatin1String(kModuleName), reasons.join(QStringLiteral("；")));
    return nullptr;
}
} // namespace

ChartCanvas* createChartCanvas(QWidget* parent, QString* error) {
    ChartCanvasFactory* factory = g_factory ? g_factory : moduleFactory(error);
    return factory ? factory->createCanvas(parent) : nullptr;
}

void useChartCanvasFactory(ChartCanvasFactory* factory) {
    g_factory = factory;
}

void useChartModuleFolder(const QString& folder) {
    g_moduleFolder = folder;
    // Makes the next call search again, in the new folder.
    g_loaded = nullptr;
}
