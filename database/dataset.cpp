// The mode machine of a view (drawn in dataset.h) and the rules every view shares: the
// automatic save, calculated fields, and the checks that give the data layer's messages.
#include "database/dataset.h"

#include "database/error.h"
#include "database/names.h"

#include <algorithm>
#include <utility>

namespace zachet::db {

Dataset::Dataset(QObject* parent) : QObject(parent) {}

Dataset::~Dataset() = default;

void Dataset::fail(const QString& message) const { throwDatasetError(viewName(), message); }

void Dataset::addField(const FieldDef& def) {
    if (isActive()) fail(QString::fromLatin1(msg::kDatasetOpen));
    // The first persistent field throws out the fields that defineFields() made; Field pointers
    // taken from those are dangling from here on.
    if (!m_persistent) m_fields.clear();
    m_persistent = true;
    // The index given to the Field is its position in m_fields and also its slot in
    // Record::values, so the two orders must stay the same.
    m_fields.push_back(std::unique_ptr<Field>(new Field(this, int(m_fields.size()), def)));
}

void Dataset::addFields(const QList<FieldDef>& defs) {
    for (const FieldDef& d : defs) addField(d);
}

void Dataset::defineFields(const QList<FieldDef>& defs) {
    // Keep the Field objects when nothing changed, so that pointers held by controls stay good
    // across a close and an open.
    bool same = int(m_fields.size()) == defs.size();
    // A different count makes same false before the loop starts, which keeps m_fields[i] in range.
    // Fields are compared by position, so a mere change of order also rebuilds them.
    for (int i = 0; same && i < defs.size(); ++i) {
        const FieldDef& a = m_fields[size_t(i)]->definition();
        same = a.name == defs[i].name && a.type == defs[i].type && a.size == defs[i].size &&
               a.readOnly == defs[i].readOnly && a.calculated == defs[i].calculated;
    }
    if (same) return;
    m_fields.clear();
    for (const FieldDef& d : defs)
        m_fields.push_back(std::unique_ptr<Field>(new Field(this, int(m_fields.size()), d)));
}

void Dataset::checkColumnOf(const Field& f, std::optional<FieldType> column) const {
    if (!column) fail(QString::fromLatin1(msg::kFieldNotFound).arg(f.name()));
    // Kinds are compared, not exact types, so a field may stand over a column of another type of
    // the same kind.
    if (kindOf(*column) != kindOf(f.type()))
        fail(QString::fromLatin1(msg::kTypeMismatch)
                 .arg(f.name(), fieldTypeName(f.type()), fieldTypeName(*column)));
}

Field* Dataset::findField(const QString& name) const {
    for (const auto& f : m_fields)
        if (sameName(f->name(), name)) return f.get();
    return nullptr;
}

Field& Dataset::fieldByName(const QString& name) const {
    Field* f = findField(name);
    // The code after fail() counts on it throwing: f is dereferenced on the next line.
    if (!f) fail(QString::fromLatin1(msg::kFieldNotFound).arg(name));
    return *f;
}

QVariant Dataset::bufferValue(int index) const {
    const QVariant* v = bufferSlot(index);
    return v ? *v : QVariant();
}

// Gives null when there is no current row or the record is shorter than the index. The pointer
// leads into m_current and is good only until the record is replaced or resized; bufferValue()
// hands out a copy instead.
const QVariant* Dataset::bufferSlot(int index) const {
    if (!m_current || index >= m_current->values.size()) return nullptr;
    return &m_current->values.at(index);
}

void Dataset::checkActive() const {
    if (!isActive()) fail(QString::fromLatin1(msg::kDatasetClosed));
}

bool Dataset::canModify() const { return isActive() && rowsModifiable(); }

bool Dataset::isEmpty() const {
    if (!isActive()) return true;
    // While editing, m_current is the record being typed, so m_saved tells whether the view had a
    // row. An insert begun in an empty view therefore still counts as empty.
    return m_state == DatasetState::Browse ? !m_current.has_value() : !m_saved.has_value();
}

// The default for views that cannot write; a view whose rows can change must override it and
// return the key of the written row.
qint64 Dataset::writeRow(const Record&, bool, const QVector<bool>&) {
    fail(QString::fromLatin1(msg::kReadOnlyDataset));
}

void Dataset::setState(DatasetState s) {
    if (m_state == s) return;
    m_state = s;
    emit stateChanged();
}

void Dataset::calculate() {
    if (!m_current) return;
    bool any = false;
    for (const auto& f : m_fields) {
        if (!f->isCalculated()) continue;
        any = true;
        // Cleared before the handler runs, so a field the handler leaves alone is empty instead of
        // keeping an older value.
        if (f->m_index < m_current->values.size()) m_current->values[f->m_index] = QVariant();
    }
    if (!any || !m_onCalcFields) return;
    // While the flag is up, setFieldValue() lets calculated fields be written outside edit mode.
    // The destructor lowers it even when the handler throws.
    struct Flag {
        bool& b;
        explicit Flag(bool& x) : b(x) { b = true; }
        ~Flag() { b = false; }
    } flag(m_calculating);
    m_onCalcFields(*this);
}

// The row is taken by value, so post() and cancel() can pass m_current itself. The resize gives a
// slot to fields for which the fetched record has no value, such as calculated ones.
void Dataset::setCurrent(std::optional<Record> row) {
    m_current = std::move(row);
    if (m_current) {
        m_current->values.resize(fieldCount());
        calculate();
    }
    emit recordChanged();
}

void Dataset::open() {
    if (isActive()) return;
    openRows();
    std::optional<Record> row;
    try {
        row = fetch(Fetch::First, nullptr);
    } catch (...) {
        // Without this a failed first read would leave the rows open in a view that still counts
        // as inactive, and close() would then do nothing.
        closeRows();
        throw;
    }
    // Set directly rather than by setState(), so that the signal goes out only once the first
    // record is in place. An empty view starts with both bof and eof true.
    m_state = DatasetState::Browse;
    m_bof = true;
    m_eof = !row.has_value();
    m_modified = false;
    setCurrent(std::move(row));
    emit stateChanged();
}

void Dataset::close() {
    if (!isActive()) return;
    // Closing drops unsaved changes; it does not post them. Only Edit holds a row lock, and it is
    // released before the rows are closed.
    if (m_state == DatasetState::Edit) unlockRow();
    m_current.reset();
    m_saved.reset();
    m_modified = false;
    m_eof = m_bof = true;
    closeRows();
    m_state = DatasetState::Inactive;
    emit stateChanged();
    emit recordChanged();
}

void Dataset::flushEditors() {
    const auto editors = m_editors;  // an editor may detach itself while flushing
    for (RecordEditor* e : editors) e->flushToRecord();
}

void Dataset::checkBrowseMode() {
    if (!isEditing()) return;
    // Must run before m_modified is read, because text still sitting in an editor sets that flag
    // only when it reaches the record. If post() throws, the caller's move is abandoned and the
    // view stays in its editing mode.
    flushEditors();
    if (m_modified)
        post();
    else
        cancel();
}

void Dataset::first() {
    checkActive();
    checkBrowseMode();
    auto row = fetch(Fetch::First, nullptr);
    m_bof = true;
    m_eof = !row.has_value();
    setCurrent(std::move(row));
}

void Dataset::last() {
    checkActive();
    checkBrowseMode();
    auto row = fetch(Fetch::Last, nullptr);
    m_eof = true;
    if (!row) return;  // an empty view: nothing changes
    m_bof = false;
    setCurrent(std::move(row));
}

void Dataset::next() {
    checkActive();
    checkBrowseMode();
    if (!m_current) {
        m_eof = true;
        return;
    }
    auto row = fetch(Fetch::Next, &*m_current);
    // Past the end the current row stays and only eof changes, so a loop can handle the last row
    // before it stops.
    if (!row) {
        m_eof = true;
        return;
    }
    m_bof = m_eof = false;
    setCurrent(std::move(row));
}

void Dataset::prior() {
    checkActive();
    checkBrowseMode();
    if (!m_current) {
        m_bof = true;
        return;
    }
    auto row = fetch(Fetch::Prior, &*m_current);
    if (!row) {
        m_bof = true;
        return;
    }
    m_bof = m_eof = false;
    setCurrent(std::move(row));
}

void Dataset::edit() {
    checkActive();
    if (isEditing()) return;
    if (!canModify()) fail(QString::fromLatin1(msg::kReadOnlyDataset));
    if (!m_current) {
        insert();
        return;
    }
    // The lock returns the row as stored now, so editing starts from fresh values and not from
    // those read when the view moved here.
    Record fresh = lockRow(*m_current);  // throws: the view stays in browse mode
    // The calculated fields are worked out before the mode changes, so that controls following
    // the mode never show the record without them.
    std::optional<Record> before = std::exchange(m_current, fresh);
    m_current->values.resize(fieldCount());
    try {
        calculate();
    } catch (...) {
        unlockRow();
        // Undoes both steps, the lock and the replaced record, so a failing handler leaves the
        // view browsing the row it showed before.
        m_current = std::move(before);
        throw;
    }
    // What cancel() goes back to. It lacks the calculated values, which setCurrent() works out
    // again.
    m_saved = std::move(fresh);
    m_changed = QVector<bool>(fieldCount(), false);
    m_modified = false;
    setState(DatasetState::Edit);
    emit recordChanged();
}

void Dataset::insert() {
    checkActive();
    if (!canModify()) fail(QString::fromLatin1(msg::kReadOnlyDataset));
    checkBrowseMode();
    // Taken after checkBrowseMode(), which may have posted or cancelled an earlier edit and so
    // changed the current row. It stays empty if the view has no row.
    m_saved = m_current;
    Record blank;
    blank.values = QVector<QVariant>(fieldCount());
    m_current = std::move(blank);
    m_changed = QVector<bool>(fieldCount(), false);
    m_modified = false;
    setState(DatasetState::Insert);
    emit recordChanged();
}

void Dataset::post() {
    checkActive();
    if (!isEditing()) fail(QString::fromLatin1(msg::kNotEditing));
    flushEditors();
    const bool isNew = m_state == DatasetState::Insert;
    const qint64 key = writeRow(*m_current, isNew, m_changed);  // throws: the mode stays
    if (!isNew) unlockRow();
    m_saved.reset();
    m_modified = false;
    // The key must be in the record before the fetch below, which looks for the row again by this
    // record.
    m_current->key = key;
    setState(DatasetState::Browse);
    // A changed row is, once written, what the view holds: Edit read it under the row's write
    // lock, and the lock kept every other writer off it until now. A new row is read back for
    // what the storage gave it.
    if (!isNew && keepsWrittenRow(m_changed)) {
        setCurrent(std::move(m_current));
        return;
    }
    Record written = *m_current;
    auto fresh = fetch(Fetch::Current, &written);
    // If the row cannot be fetched again, the record as written stays current.
    setCurrent(fresh ? std::move(fresh) : std::optional<Record>(std::move(written)));
}

void Dataset::cancel() {
    if (!isEditing()) return;
    if (m_state == DatasetState::Edit) unlockRow();
    m_current = m_saved;
    m_saved.reset();
    m_modified = false;
    setState(DatasetState::Browse);
    setCurrent(std::move(m_current));
}

void Dataset::reposition() {
    checkActive();
    checkBrowseMode();
    if (!m_current) return;
    auto fresh = fetch(Fetch::Current, &*m_current);
    // When the row is no longer found, the view keeps the record it has.
    if (fresh) setCurrent(std::move(fresh));
}

void Dataset::setFieldValue(const Field& f, QVariant value) {
    const bool calcWrite = m_calculating && f.isCalculated();
    if (!calcWrite) {
        checkActive();
        if (!isEditing()) fail(QString::fromLatin1(msg::kNotEditing));
        if (f.isReadOnly()) throwFieldError(QString::fromLatin1(msg::kFieldReadOnly).arg(f.name()));
    }
    QVariant v = f.converted(value);  // throws: the field keeps its value
    if (!m_current) return;
    m_current->values.resize(fieldCount());
    m_current->values[f.m_index] = std::move(v);
    // A write by the calculation handler does not mark the record as modified, so merely showing a
    // row never causes a save.
    if (calcWrite) return;
    // Marked even when the new value equals the old one; writeRow() is given these flags.
    if (f.m_index < m_changed.size()) m_changed[f.m_index] = true;
    m_modified = true;
    emit fieldChanged(&f);
    if (f.isCalculated()) return;
    // Calculated fields may depend on the value just set, so they are worked out again and each is
    // announced to the controls.
    calculate();
    for (const auto& c : m_fields)
        if (c->isCalculated()) emit fieldChanged(c.get());
}

void Dataset::attachEditor(RecordEditor* editor) {
    if (std::find(m_editors.begin(), m_editors.end(), editor) == m_editors.end())
        m_editors.push_back(editor);
}

// The list holds plain pointers, so an editor must be detached before it is destroyed. Detaching
// one that is not on the list does nothing.
void Dataset::detachEditor(RecordEditor* editor) {
    m_editors.erase(std::remove(m_editors.begin(), m_editors.end(), editor), m_editors.end());
}

}  // namespace zachet::db
