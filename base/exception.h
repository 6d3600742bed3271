#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace lumetra {

// The one failure type of the program: it carries the message that the
// application's handler shows to the user, exactly as written.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

} // namespace lumetra
