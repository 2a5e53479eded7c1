// The one error of the readers and writers of outside files (the exchange formats here, the
// admin tool's Paradox reader): a file that cannot be read or written.
//
// Its message is complete: it names the file and what is wrong with it (and where, when it can
// tell: a question, a line, a field). what() is the same text in UTF-8. Each reader throws a
// type of its own derived from this one, so that a caller of several readers (the admin tool)
// catches them all as one. Header only: a reader that links nothing of exchange/ includes it.
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace zachet::exchange {

class FileError : public std::exception {
public:
    explicit FileError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

}  // namespace zachet::exchange
