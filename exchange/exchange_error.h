// The one error type of the exchange formats: a file that cannot be written or read.
//
// Its message is complete and names the file (and, for a question, the question); the admin
// tool prints it as its one error line, the examiner shows it in the standard error box.
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace zachet::exchange {

class ExchangeError : public std::exception {
public:
    explicit ExchangeError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

}  // namespace zachet::exchange
