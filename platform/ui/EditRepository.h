#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace data {
class DataSet;
class FieldKey;
} // namespace data

namespace ui {

// One entry of a drop-down list: the text shown and the value it stands for (a key, a code).
struct Choice
{
    QString text;
    QVariant value;
};

// How a grid cell is shown and edited, kept in an EditRepository under its object name and
// handed to grid columns and card rows. One item may serve many cells; its handlers learn the
// row of the cell. Handlers run on the main thread inside ui::guarded, so a failure reaches the
// default error box and never unwinds through Qt.
class EditorItem : public QObject
{
    Q_OBJECT

public:
    enum class Kind
    {
        Text,       // a line edit
        Spin,       // a number with up and down buttons that call the step handler
        List,       // a drop-down list, fixed or also taking free text
        Date,       // a date picker ("dd.MM.yyyy"), writing a day count
        Button,     // the whole cell is a button
        ButtonText, // a line edit with a button at its right
    };

    EditorItem(Kind kind, const QString &name, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }

    // Button and ButtonText: the button's text ("…" by default for ButtonText) and tooltip. A
    // disabled Button is painted greyed and takes no click.
    void setCaption(const QString &caption);
    QString caption() const { return m_caption; }
    void setHint(const QString &hint) { m_hint = hint; }
    QString hint() const { return m_hint; }
    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void setOnClick(std::function<void(int row)> handler) { m_onClick = std::move(handler); }

    // Spin. The buttons (and, in a card, the Up and Down keys) do not change the value: they call
    // the step handler, which moves the value by about `step`. A step that would leave
    // [minimum, maximum] is not taken; an unset bound does not limit. Typing a value is off
    // unless switched on.
    void setMinimum(std::optional<double> minimum) { m_minimum = minimum; }
    std::optional<double> minimum() const { return m_minimum; }
    void setMaximum(std::optional<double> maximum) { m_maximum = maximum; }
    std::optional<double> maximum() const { return m_maximum; }
    void setStep(double step) { m_step = step; }
    double step() const { return m_step; }
    void setTyping(bool on) { m_typing = on; }
    bool typing() const { return m_typing; }
    void setOnStep(std::function<void(int direction)> handler) { m_onStep = std::move(handler); }
    // Whether a step in `direction` (+1 up, -1 down) from `value` stays within the bounds.
    bool stepAllowed(double value, int direction) const;

    // List. The entries are the given choices, or, with a source, the source's visible records
    // in its order (text: `shownField`, value: `keyField`) read when the list opens. Picking
    // writes the key of a source's record, or the text of a given choice (its value rides along
    // to the change handler). A free-text list also writes whatever is typed.
    void setChoices(QList<Choice> choices);
    // Throws zd::Exception when the source lacks a field.
    void setSource(data::DataSet *source, const QString &keyField, const QString &shownField);
    // By the source's keys, refused as DataSet::field(const FieldKey &) refuses.
    void setSource(data::DataSet &source, const data::FieldKey &keyField, const data::FieldKey &shownField);
    bool hasSource() const { return m_sourceSet; }
    QList<Choice> choices() const; // the current entries (empty when the source is gone)
    void setFreeText(bool on) { m_freeText = on; }
    bool freeText() const { return m_freeText; }

    // Text, Spin (typing), List, Date: runs after a value was written through this editor with
    // what was written (for a list, the entry picked or the text typed).
    void setOnChange(std::function<void(int row, const Choice &written)> handler)
    {
        m_onChange = std::move(handler);
    }

    // Called by the views.
    void click(int row) const;
    void stepBy(int direction, double value) const; // runs the step handler when the step is allowed
    void changed(int row, const Choice &written) const;

Q_SIGNALS:
    void lookChanged(); // caption or enabled state: the views repaint

private:
    Kind m_kind;
    QString m_caption;
    QString m_hint;
    bool m_enabled = true;
    std::function<void(int)> m_onClick;

    std::optional<double> m_minimum;
    std::optional<double> m_maximum;
    double m_step = 0;
    bool m_typing = false;
    std::function<void(int)> m_onStep;

    QList<Choice> m_choices;
    bool m_sourceSet = false;
    QPointer<data::DataSet> m_source;
    int m_keyField = -1;
    int m_shownField = -1;
    bool m_freeText = false;

    std::function<void(int, const Choice &)> m_onChange;
};

// A named set of editor items, as a form declares them. Items are children of the repository
// and keep their names, so tests find them with findChild.
class EditRepository : public QObject
{
    Q_OBJECT

public:
    explicit EditRepository(const QString &name = QString(), QObject *parent = nullptr);

    // Throws zd::Exception when an item of that name exists.
    EditorItem *add(EditorItem::Kind kind, const QString &name);
    EditorItem *item(const QString &name) const; // nullptr when absent
    QStringList names() const;                   // in the order added
    int count() const { return int(m_items.size()); }
    // Frees every item; cells that showed one fall back to plain text.
    void clear();

private:
    QList<EditorItem *> m_items;           // in the order added
    QHash<QString, EditorItem *> m_byName; // grids look items up per painted cell
};

} // namespace ui
