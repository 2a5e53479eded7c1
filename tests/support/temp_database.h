// A database made for one test: a temporary directory with the three tables, and the alias
// `db` pointing at it through a temporary engine configuration ($ZACHET_ENGINE_CONFIG).
#pragma once

#include "database/field.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

namespace zachet::testing {

class TempDatabase {
public:
    // Makes the directory and the configuration; `tables` are created empty (all three by
    // default). The alias `db` is defined unless `defineAlias` is false.
    explicit TempDatabase(const QStringList& tables = {QStringLiteral("que.db"),
                                                       QStringLiteral("test.db"),
                                                       QStringLiteral("Res.db")},
                          bool defineAlias = true);
    ~TempDatabase();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path() + QStringLiteral("/data"); }
    QString filePath(const QString& table) const { return path() + QLatin1Char('/') + table; }
    QString configPath() const { return m_dir.path() + QStringLiteral("/engine.ini"); }

    // Runs SQL directly on a table file (to set up odd cases and to read results back).
    void exec(const QString& table, const QString& sql) const;
    // The first column of every row of `sql`.
    QVariantList column(const QString& table, const QString& sql) const;
    QVariant scalar(const QString& table, const QString& sql) const;

    // Question `nom` with texts made from the number and the given weights.
    void addQuestion(int nom, const QString& b1, const QString& b2, const QString& b3) const;
    void addQuestions(int count, const QString& b1 = QStringLiteral("1"),
                      const QString& b2 = QStringLiteral("2"),
                      const QString& b3 = QStringLiteral("3")) const;
    void addGrade(double n, const QString& text, double grade) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previousConfig;
    bool m_hadConfig = false;
};

}  // namespace zachet::testing
