#include "ui/data_source.h"

#include "ui/field_link.h"

#include <algorithm>

namespace zachet::ui {

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::~DataSource() {
    if (m_dataset) m_dataset->detachEditor(this);
}

void DataSource::setDataSet(db::Dataset* dataset) {
    if (dataset == m_dataset) return;
    if (m_dataset) {
        m_dataset->detachEditor(this);
        disconnect(m_dataset, nullptr, this, nullptr);
    }
    m_dataset = dataset;
    if (dataset) {
        dataset->attachEditor(this);
        connect(dataset, &db::Dataset::stateChanged, this,
                [this] { pass([this] { emit stateChanged(); }); });
        connect(dataset, &db::Dataset::recordChanged, this,
                [this] { pass([this] { emit recordChanged(); }); });
        connect(dataset, &db::Dataset::fieldChanged, this,
                [this](const db::Field* f) { pass([this, f] { emit fieldChanged(f); }); });
        // A view destroyed first takes its editor list with it; the controls then show nothing.
        connect(dataset, &QObject::destroyed, this, &DataSource::stateChanged);
    }
    emit stateChanged();
}

template <class Notify>
void DataSource::pass(Notify notify) {
    if (m_held > 0)
        m_heldBack = true;
    else
        notify();
}

void DataSource::release() {
    if (--m_held > 0 || !m_heldBack) return;
    m_heldBack = false;
    emit stateChanged();  // every control shows its field again, and its mode
}

void DataSource::attachLink(FieldLink* link) {
    if (std::find(m_links.begin(), m_links.end(), link) == m_links.end()) m_links.push_back(link);
}

void DataSource::detachLink(FieldLink* link) {
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

void DataSource::flushToRecord() {
    const auto links = m_links;  // a link may go away while its text is written
    for (FieldLink* link : links) link->flush();
}

}  // namespace zachet::ui
