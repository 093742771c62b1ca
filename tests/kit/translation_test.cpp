// Qt's own dialogs speak Russian once the translation is installed.
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "kit/Translation.h"

class TranslationTest : public QObject {
    Q_OBJECT

    // Where the program finds Qt's texts: Qt's own folder on Linux, beside
    // the program in a Windows build (that Qt has none of its own).
    QString qtFolder() const
    {
        for (const QString& folder : lexor::kit::QtTranslationFolders())
            if (QFile::exists(folder + QStringLiteral("/qtbase_ru.qm")))
                return folder;
        return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    }

private slots:
    void initTestCase()
    {
        if (!QFile::exists(qtFolder() + QStringLiteral("/qtbase_ru.qm"))) {
            // Debian's qt6-translations-l10n, which the install script brings.
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                QFAIL("qtbase_ru.qm is not installed");
            QSKIP("qtbase_ru.qm is not installed");
        }
    }

    void folderBesideTheProgramComesFirst()
    {
        QTemporaryDir empty, beside;
        QVERIFY(QFile::copy(qtFolder() + QStringLiteral("/qtbase_ru.qm"), beside.filePath("qtbase_ru.qm")));
        QCOMPARE(lexor::kit::InstallQtTranslation({empty.path(), beside.path(), qtFolder()}), beside.path());
        QCOMPARE(lexor::kit::InstallQtTranslation({empty.path()}), QString());
    }

    void buttonsAndDialogsSpeakRussian()
    {
        QVERIFY(!lexor::kit::InstallQtTranslation().isEmpty());
        QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
        QCOMPARE(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("Сохранить"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Перейти к:"));
    }
};

QTEST_MAIN(TranslationTest)
#include "translation_test.moc"
