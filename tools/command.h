// One command of the admin tool: its name, its help, its options and what it runs.
//
// Every command is a file of its own (tools/<name>_command.cpp) that returns its Command; the
// list of them is tools/commands.cpp, which is also what `--help` prints. The command line is
// parsed by QCommandLineParser before a command runs: an unknown option or a wrong number of
// arguments never reaches it, and is a usage error (exit code 2).
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zachet::admin {

// The parsed command line of one command.
class CommandLine {
public:
    explicit CommandLine(const QCommandLineParser& parser) : m_parser(parser) {}
    // The positional arguments, after the command's name.
    QStringList arguments() const { return m_parser.positionalArguments().mid(1); }
    bool isSet(const QString& option) const { return m_parser.isSet(option); }
    QString value(const QString& option) const { return m_parser.value(option); }
    QStringList values(const QString& option) const { return m_parser.values(option); }

private:
    const QCommandLineParser& m_parser;
};

struct Command {
    QString name;                       // "init"
    QStringList synopses;               // "init DIR [--demo]", one line per form
    QString description;                // the help paragraph, wrapped to the help's width
    QList<QCommandLineOption> options;  // beyond --help
    int minArguments = 0;
    int maxArguments = 0;                        // -1: any number
    std::function<int(const CommandLine&)> run;  // returns the exit code
    // It draws pages (a PDF), and so needs fonts: the tool then runs it in a GUI application
    // on the offscreen platform, which needs no display.
    bool paints = false;
};

}  // namespace zachet::admin
