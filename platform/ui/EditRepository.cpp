/*
 * Keeps what a grid cell needs to be drawn and edited, and runs the handlers attached to it. A
 * repository creates items, owns them as QObject children and tracks them in a list and a name
 * table that must stay in step. Views ask an item for its choices and bounds, then report clicks,
 * steps and written values back, and the item passes these to its handlers through guarded.
 */
#include "platform/ui/EditRepository.h"

#include "platform/data/DataSet.h"
#include "platform/sys/Exception.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cmath>

namespace ui {

EditorItem::EditorItem(Kind kind, const QString &name, QObject *parent) : QObject(parent), m_kind(kind)
{
    setObjectName(name);
    if (kind == Kind::ButtonText)
        m_caption = QStringLiteral("…");
}

void EditorItem::setCaption(const QString &caption)
{
    m_caption = caption;
    Q_EMIT lookChanged();
}

void EditorItem::setEnabled(bool enabled)
{
    m_enabled = enabled;
    Q_EMIT lookChanged();
}

bool EditorItem::stepAllowed(double value, int direction) const
{
    const double next = value + direction * m_step;
    // Amounts carry binary noise (0.3 - 0.1 < 0.2); a bound met within it is met.
    const auto slack = [](double a, double b) { return 1e-9 * std::max({1.0, std::abs(a), std::abs(b)}); };
    // Only the bound ahead is tested, so a value of 12 over a maximum of 10 can still step down.
    // With step 0.1 and maximum 0.3, a step from 0.2 gives 0.30000000000000004, which the slack
    // lets through.
    if (direction > 0 && m_maximum && next > *m_maximum + slack(next, *m_maximum))
        return false;
    if (direction < 0 && m_minimum && next < *m_minimum - slack(next, *m_minimum))
        return false;
    return true;
}

void EditorItem::setChoices(QList<Choice> choices)
{
    m_choices = std::move(choices);
    m_sourceSet = false;
    m_source = nullptr;
}

void EditorItem::setSource(data::DataSet *source, const QString &keyField, const QString &shownField)
{
    if (!source)
        throw zd::Exception(QStringLiteral("Не задан набор данных списка «%1»").arg(objectName()));
    m_keyField = source->fieldIndex(keyField);
    m_shownField = source->fieldIndex(shownField);
    m_source = source;
    m_sourceSet = true;
    m_choices.clear();
}

void EditorItem::setSource(data::DataSet &source, const data::FieldKey &keyField,
                           const data::FieldKey &shownField)
{
    // Both fields are looked up before the other overload touches the item.
    setSource(&source, source.field(keyField).name(), source.field(shownField).name());
}

QList<Choice> EditorItem::choices() const
{
    if (!m_sourceSet)
        return m_choices;
    QList<Choice> out;
    // The dataset was destroyed and the QPointer went null; m_sourceSet stays true, so hasSource
    // still tells that the list writes keys.
    if (!m_source)
        return out;
    const data::FieldType shownType = m_source->field(m_shownField).type();
    const int rows = m_source->recordCount();
    out.reserve(rows);
    for (int pos = 0; pos < rows; ++pos)
        out.append({data::plainText(m_source->valueAt(pos, m_shownField), shownType),
                    m_source->valueAt(pos, m_keyField)});
    return out;
}

void EditorItem::click(int row) const
{
    if (m_enabled && m_onClick)
        guarded([&] { m_onClick(row); });
}

void EditorItem::stepBy(int direction, double value) const
{
    if (m_onStep && stepAllowed(value, direction))
        guarded([&] { m_onStep(direction); });
}

void EditorItem::changed(int row, const Choice &written) const
{
    if (m_onChange)
        guarded([&] { m_onChange(row, written); });
}

EditRepository::EditRepository(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

EditorItem *EditRepository::add(EditorItem::Kind kind, const QString &name)
{
    if (item(name))
        throw zd::Exception(QStringLiteral("Элемент «%1» уже есть в хранилище «%2»").arg(name, objectName()));
    auto *item = new EditorItem(kind, name, this);
    m_items.append(item);
    m_byName.insert(name, item);
    // An item freed by someone else leaves the repository.
    connect(item, &QObject::destroyed, this, [this, item, name] {
        // The item is already being destroyed, so its pointer is only compared and its name comes
        // from the captured copy.
        m_items.removeOne(item);
        m_byName.remove(name);
    });
    return item;
}

EditorItem *EditRepository::item(const QString &name) const
{
    return m_byName.value(name);
}

QStringList EditRepository::names() const
{
    QStringList out;
    for (const EditorItem *i : m_items)
        out << i->objectName();
    return out;
}

void EditRepository::clear()
{
    // Each delete runs the destroyed handler from add, which shrinks m_items, so the loop walks a
    // copy; both containers end up empty.
    const QList<EditorItem *> items = m_items;
    qDeleteAll(items);
}

} // namespace ui
