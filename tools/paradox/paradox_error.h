// The Paradox reader's one error: a message naming the file and what is wrong with it.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace zachet::paradox {

class ParadoxError : public std::exception {
public:
    explicit ParadoxError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

}  // namespace zachet::paradox
