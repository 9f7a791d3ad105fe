#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The notice window: the exchange's notices, read only.
class TfmMessageBoard : public QDialog
{
public:
    explicit TfmMessageBoard(QWidget *parent = nullptr);

    QPlainTextEdit *memNotices;
    QPushButton *btnClose;
};
