// The run-time modules' file names, as the build makes them and as the
// program looks for them and names them in its messages.
#include <QFileInfo>
#include <QLibrary>
#include <QtTest>

#include "http/httpabi.h"
#include "kit/Modules.h"
#include "progress/progressabi.h"
#include "speech/speechabi.h"

using lexor::kit::ModuleFileName;
using lexor::kit::ModuleFound;
using lexor::kit::ResolveModule;

class ModulesTest : public QObject {
    Q_OBJECT

private slots:
    // A name this system's loader takes for a library: "lexor-progress.so"
    // in a message on Windows would send the user after a file that is not
    // there.
    void fileNamesAreTheSystemsOwn()
    {
#ifdef Q_OS_WIN
        const QString suffix = QStringLiteral(".dll");
#else
        const QString suffix = QStringLiteral(".so");
#endif
        for (const char* name : {kProgressModuleFile, kProgressWindowModuleFile, kSpeechModuleFile, kHttpModuleFile}) {
            const QString file = ModuleFileName(name);
            QCOMPARE(file, QLatin1String(name) + suffix);
            QVERIFY2(QLibrary::isLibrary(file), qPrintable(file));
        }
    }

    // The modules this build made lie beside the programs under the names
    // looked for; a missing one is named in the reason.
    void builtModulesAreFoundUnderThatName()
    {
        const QStringList built = QStringLiteral(LEXOR_BUILT_MODULES).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const char* name : {kProgressModuleFile, kProgressWindowModuleFile, kSpeechModuleFile, kHttpModuleFile}) {
            const QString file = QStringLiteral(LEXOR_MODULE_FOLDER "/") + ModuleFileName(name);
            const bool made = built.contains(QLatin1String(name));
            QCOMPARE(QFileInfo(file).isFile(), made);
            QCOMPARE(ModuleFound(name), made);
        }
        QVERIFY(!ModuleFound("lexor-nothing"));
        QString error;
        QVERIFY(!ResolveModule("lexor-nothing", "lexorNothing", &error));
        QCOMPARE(error, QStringLiteral("файл %1 не найден").arg(ModuleFileName("lexor-nothing")));
    }
};

QTEST_MAIN(ModulesTest)
#include "modules_test.moc"
