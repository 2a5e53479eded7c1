// The one error type of the database layer.
//
// Every failure of the engine or of a view is thrown as DatabaseError. Its message is the text a
// user sees, complete: a view that reports about itself has already put "Name: " in front of it
// (see throwDatasetError()). The kind tells the fatal start-up box what sort of failure escaped.
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace zachet::db {

enum class ErrorKind {
    Dataset,  // a view refused an operation ("Dataset not in edit or insert mode")
    Field,    // a field refused a value ("Invalid value for field 'Q7'")
    Engine,   // the engine or its storage: aliases, files, locks, refused writes
};

class DatabaseError : public std::exception {
public:
    DatabaseError(ErrorKind kind, QString message);

    ErrorKind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    // The kind's name as the fatal start-up box prints it: "DatabaseError" or "EngineError".
    QString kindName() const;
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    ErrorKind m_kind;
    QString m_message;
    std::string m_utf8;
};

// Errors a view raises about itself: "<viewName>: <message>". An unnamed view adds no prefix.
[[noreturn]] void throwDatasetError(const QString& viewName, const QString& message);
[[noreturn]] void throwFieldError(const QString& message);
[[noreturn]] void throwEngineError(const QString& message);

// The fixed texts of the data layer; %1 stands for a name.
namespace msg {
inline constexpr char kDatasetClosed[] = "Cannot perform this operation on a closed dataset";
inline constexpr char kDatasetOpen[] = "Cannot perform this operation on an open dataset";
inline constexpr char kNotEditing[] = "Dataset not in edit or insert mode";
inline constexpr char kReadOnlyDataset[] = "Cannot modify a read-only dataset";
inline constexpr char kFieldNotFound[] = "Field '%1' not found";
inline constexpr char kTypeMismatch[] = "Type mismatch for field '%1', expecting: %2 actual: %3";
inline constexpr char kNoIndexForFields[] = "No index for fields '%1'";
inline constexpr char kInvalidFieldValue[] = "Invalid value for field '%1'";
inline constexpr char kFieldReadOnly[] = "Field '%1' cannot be modified";
inline constexpr char kNoParameterValue[] = "No value for parameter '%1'";
inline constexpr char kParameterNotFound[] = "Parameter '%1' not found";
}  // namespace msg

}  // namespace zachet::db
