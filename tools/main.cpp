// zachet-admin: the engine's set-up tool. It makes the three tables of a classroom's database
// directory (with demo content on request), checks them as the programs will open them, and
// keeps the engine's aliases. The programs themselves never create or change a table.
//
// The commands are listed in tools/commands.cpp; this file parses the command line, prints the
// help and turns every failure into one line on standard error with its exit code.

#include "database/database.h"
#include "tools/admin_error.h"
#include "tools/commands.h"
#include "tools/console.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <algorithm>
#include <exception>
#include <memory>

namespace zachet::admin {

namespace {

const char kHelpHead[] = R"(Usage: zachet-admin COMMAND [ARGUMENTS]
       zachet-admin COMMAND --help

Sets up the database of the zachet programs (test and examiner): a directory holding the
question bank que.db, the results journal test.db and the grade scale Res.db, reached through
the alias db of the engine's configuration.

Commands:
)";

const char kHelpTail[] = R"(  --help              Show this text.

The configuration file is $ZACHET_ENGINE_CONFIG when set, else
${XDG_CONFIG_HOME:-~/.config}/zachet/engine.ini, else /etc/zachet/engine.ini for reading.
Errors are reported on one line of standard error; the exit code is 1 for a failure and 2 for
a wrong command line.
)";

constexpr int kHelpWidth = 94;
constexpr int kTextColumn = 22;  // where descriptions start, after a synopsis

// `text` broken into lines of at most kHelpWidth, each indented to kTextColumn; the first line
// continues `lead` when it fits.
QString wrapped(const QString& lead, const QString& text) {
    QString result;
    QString line = lead.leftJustified(kTextColumn - 1);
    if (lead.size() >= kTextColumn - 1) {
        result += lead + QLatin1Char('\n');
        line = QString(kTextColumn - 1, QLatin1Char(' '));
    }
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (line.size() + 1 + word.size() > kHelpWidth && line.trimmed().size() > 0) {
            result += line + QLatin1Char('\n');
            line = QString(kTextColumn - 1, QLatin1Char(' '));
        }
        line += QLatin1Char(' ') + word;
    }
    return result + line + QLatin1Char('\n');
}

QString optionName(const QCommandLineOption& option) {
    QString name = QStringLiteral("--") + option.names().constFirst();
    if (!option.valueName().isEmpty()) name += QLatin1Char(' ') + option.valueName();
    return name;
}

QString commandHelp(const Command& command) {
    QString text;
    for (int i = 0; i + 1 < command.synopses.size(); ++i)
        text += QStringLiteral("  ") + command.synopses.at(i) + QLatin1Char('\n');
    text += wrapped(QStringLiteral("  ") + command.synopses.constLast(), command.description);
    for (const QCommandLineOption& option : command.options)
        text += wrapped(QStringLiteral("    ") + optionName(option), option.description());
    return text;
}

QString help() {
    QString text = QString::fromUtf8(kHelpHead);
    for (const Command& command : commands()) text += commandHelp(command);
    return text + QString::fromUtf8(kHelpTail);
}

const Command& findCommand(const QString& name) {
    for (const Command& command : commands())
        if (command.name == name) return command;
    usageError(QStringLiteral("unknown command '%1'; see zachet-admin --help").arg(name));
}

int runCommand(const Command& command, const QStringList& args) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    parser.addOption(helpOption);
    parser.addOptions(command.options);
    if (!parser.parse(args)) usageError(command.name + QStringLiteral(": ") + parser.errorText());
    if (parser.isSet(helpOption)) {
        out() << commandHelp(command) << Qt::flush;
        return kExitOk;
    }
    const int count = int(parser.positionalArguments().size()) - 1;
    if (count < command.minArguments || (command.maxArguments >= 0 && count > command.maxArguments))
        usageError(QStringLiteral("wrong number of arguments; usage: zachet-admin %1")
                       .arg(command.synopses.join(QStringLiteral(" | "))));
    return command.run(CommandLine(parser));
}

int run(const QStringList& args) {
    if (args.size() < 2) usageError(QStringLiteral("no command given; see zachet-admin --help"));
    const QString name = args.at(1);
    if (name == QLatin1String("--help") || name == QLatin1String("-h") ||
        name == QLatin1String("help")) {
        out() << help() << Qt::flush;
        return kExitOk;
    }
    return runCommand(findCommand(name), args);
}

int reportError(const QString& message, int exitCode) {
    out() << Qt::flush;
    QString line = message;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    err() << "zachet-admin: " << line << Qt::endl;
    return exitCode;
}

}  // namespace

}  // namespace zachet::admin

namespace {

QtMessageHandler g_qtMessages = nullptr;

// Qt's note that the desktop session's runtime folder is not set (as under sudo or cron): a
// tool that shows no window does not need one, and its users read stderr as its errors.
void withoutRuntimeDirNote(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))) return;
    g_qtMessages(type, context, text);
}

// The application a command runs in: a GUI one on the offscreen platform for a command that
// draws pages, a plain one for every other.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv) {
    using namespace zachet::admin;
    const QString name = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const bool paints = std::any_of(commands().begin(), commands().end(),
                                    [&](const Command& c) { return c.name == name && c.paints; });
    if (!paints) return std::make_unique<QCoreApplication>(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");  // the tool never shows a window
    g_qtMessages = qInstallMessageHandler(withoutRuntimeDirNote);
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    qInstallMessageHandler(g_qtMessages);
    return app;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace zachet::admin;
    const auto app = makeApplication(argc, argv);
    try {
        return run(app->arguments());
    } catch (const AdminError& e) {
        return reportError(e.message, e.exitCode);
    } catch (...) {
        return reportError(currentErrorMessage(), kExitFailure);
    }
}
