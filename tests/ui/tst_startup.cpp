// Start-up of a real program: an error escaping start-up ends it with exit code 1 and shows
// no window; an error in a creation handler is shown and the program goes on; the windows are
// in the classic style unless the user names another.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Launches a separate probe executable for each case and judges it from outside, by its exit code
// and by what it wrote to standard error. runProbe builds the environment, starts the probe with a
// mode and options, and returns both results as a Run. initTestCase has to write the engine
// configuration into the shared temporary directory first, because each launch points the probe at
// it. The tests then search the error text for markers: a bracketed caption for a message box,
// "shown" for a window, "style" for the style in use.
class StartupTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    struct Run {
        int exitCode;
        QString err;
    };
    Run runProbe(const QString& mode, const QStringList& options = {},
                 const QString& styleOverride = {}) {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A value inherited from the machine running the tests would choose the style in the rows
        // that name none.
        env.remove(QStringLiteral("QT_STYLE_OVERRIDE"));
        if (!styleOverride.isEmpty())
            env.insert(QStringLiteral("QT_STYLE_OVERRIDE"), styleOverride);
        env.insert(QStringLiteral("ZACHET_MESSAGE_BOXES"), QStringLiteral("print"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // An engine configuration without the alias db.
        env.insert(QStringLiteral("ZACHET_ENGINE_CONFIG"),
                   dir.filePath(QStringLiteral("engine.ini")));
        probe.setProcessEnvironment(env);
        // The mode is passed first even when it is empty, so options start at the second argument:
        // "", "-style", "fusion".
        probe.start(QStringLiteral(ZACHET_STARTUP_PROBE), QStringList{mode} + options);
        if (!probe.waitForFinished(30000)) {
            // The second wait lets the killed process end before its exit status is read and the
            // QProcess is destroyed.
            probe.kill();
            probe.waitForFinished();
        }
        // An exit code means something only after a normal exit; a crashed or killed probe gives
        // -1, which matches neither the 0 nor the 1 the tests expect.
        return {probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1,
                QString::fromUtf8(probe.readAllStandardError())};
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QFile config(dir.filePath(QStringLiteral("engine.ini")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The text reaches the disk when config is closed at the end of this function, before the
        // first probe starts.
        config.write("[other]\ndriver=sqlite\npath=/nonexistent\n");
    }

    void fatalErrorEndsWithExitCodeOneAndNoWindow_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("box");
        QTest::newRow("table on an undefined alias")
            << "engine"
            << "[Application Error] EngineError: Alias 'db'";
        QTest::newRow("other exception")
            << "exception"
            << "[Application Error] Exception: no memory for the module.";
    }
    void fatalErrorEndsWithExitCodeOneAndNoWindow() {
        QFETCH(QString, mode);
        QFETCH(QString, box);
        const Run run = runProbe(mode);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(box), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QLatin1String("shown")), qPrintable(run.err));
        // One box exactly: the error must not be reported a second time on the way out.
        QCOMPARE(run.err.count(QLatin1String("[Application Error]")), 1);
    }

    void creationHandlerErrorIsShownAndTheProgramGoesOn() {
        const Run run = runProbe(QStringLiteral("handler"));
        QCOMPARE(run.exitCode, 0);
        // The caption is the title made from the executable's name.
        QVERIFY2(run.err.contains(QLatin1String("[Ui_startup_probe] creation handler failed.")),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(QLatin1String("shown Form1")), qPrintable(run.err));
    }

    void classicStyleUnlessTheUserNamesAnother_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("styleOverride");
        QTest::addColumn<QString>("style");
        QTest::newRow("nothing named") << QStringList() << QString() << "zachet::ui::ClassicStyle";
        QTest::newRow("-style fusion")
            << QStringList{"-style", "fusion"} << QString() << "QFusionStyle";
        QTest::newRow("QT_STYLE_OVERRIDE=fusion") << QStringList() << "fusion"
                                                  << "QFusionStyle";
    }
    void classicStyleUnlessTheUserNamesAnother() {
        QFETCH(QStringList, options);
        QFETCH(QString, styleOverride);
        QFETCH(QString, style);
        const Run run = runProbe(QString(), options, styleOverride);
        QCOMPARE(run.exitCode, 0);
        // The line break in the pattern ends the match at the class name, so a longer name with
        // the same beginning does not pass.
        QVERIFY2(run.err.contains(QStringLiteral("style %1\n").arg(style)), qPrintable(run.err));
    }

    void normalStartShowsTheMainWindow() {
        const Run run = runProbe(QString());
        QCOMPARE(run.exitCode, 0);
        // Every printed box opens its caption with a bracket, so none in the output means no box
        // of any kind.
        QVERIFY2(!run.err.contains(QLatin1Char('[')), qPrintable(run.err));
        QVERIFY2(run.err.contains(QLatin1String("shown Form1")), qPrintable(run.err));
    }
};

// The windows belong to the probe process, so this one needs no GUI application.
QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
