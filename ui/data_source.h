// A data source: what data-aware controls are bound to, standing between them and one view.
//
// It passes on the view's notifications, begins Edit for a control that is about to change
// its field (when automatic edit is on), and hands every bound control's pending text to the
// record before the view posts or saves automatically (it is the view's RecordEditor).
// The view is not owned; either may be destroyed first.
#pragma once

#include "database/dataset.h"

#include <QObject>
#include <QPointer>
#include <vector>

namespace zachet::ui {

class FieldLink;

class DataSource : public QObject, public db::RecordEditor {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;

    void setDataSet(db::Dataset* dataset);
    db::Dataset* dataSet() const { return m_dataset; }

    // Typing into a bound control of a view in browse mode begins Edit by itself. On by default.
    void setAutoEdit(bool on) { m_autoEdit = on; }
    bool autoEdit() const { return m_autoEdit; }

    // For FieldLink: the links whose text goes into the record before a post.
    void attachLink(FieldLink* link);
    void detachLink(FieldLink* link);

    // Holds the view's notifications back while it lives: the bound controls then follow once,
    // when the last such hold ends, instead of at every step of a change made of many (Edit,
    // Set a field, Post each notify two or three times). Only the controls wait; the view
    // itself is current all along. A hold ended by an exception refreshes the controls too,
    // so that they show the view as the failed step left it. The source outlives its holds.
    class Hold {
    public:
        explicit Hold(DataSource& source) : m_source(source) { ++m_source.m_held; }
        ~Hold() { m_source.release(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        DataSource& m_source;
    };

signals:
    // The view was replaced, opened or closed, or changed mode.
    void stateChanged();
    // The current row moved or was read again.
    void recordChanged();
    void fieldChanged(const zachet::db::Field* field);

private:
    void flushToRecord() override;
    // Passes a notification of the view on, or keeps it for release() while held.
    template <class Notify>
    void pass(Notify notify);
    void release();

    QPointer<db::Dataset> m_dataset;
    bool m_autoEdit = true;
    int m_held = 0;
    bool m_heldBack = false;  // a notification came while held
    std::vector<FieldLink*> m_links;
};

}  // namespace zachet::ui
