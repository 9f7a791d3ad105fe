#pragma once

#include "client/core/ZDScreenContext.h"

#include <QWidget>
#include <vector>

class QComboBox;
class QTableView;

// What the main window needs of a trading screen until the screen itself is built: it takes the
// window messages and keeps them, so the main window's rules can be checked.
class TFrameStub : public QWidget
{
public:
    struct Message
    {
        int msg;
        qintptr wParam;
    };

    explicit TFrameStub(const QString &name, QWidget *parent = nullptr);

    std::vector<Message> Received;
    int InitialisationCount = 0;
    TScreenContext FContext;

    // How many messages `msg` arrived.
    int count(int msg) const;

protected:
    bool event(QEvent *e) override;
    // What every screen's InitialisationFrame does here: keep the context.
    void Initialise(const TScreenContext &AContext);
    // A combo box of `items` blank entries, hidden, for the filters the main window sets.
    QComboBox *hiddenCombo(const char *name, int items);
};
