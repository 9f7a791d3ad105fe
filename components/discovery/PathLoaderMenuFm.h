#pragma once

#include <QDialog>
#include <QList>

class QGroupBox;
class QPushButton;

// The choice of a connection when discovery offers several: one button a menu line.
class TfmPathLoaderMenu : public QDialog
{
public:
    explicit TfmPathLoaderMenu(QWidget *parent = nullptr);

    QGroupBox *gbChoice;
    QPushButton *btnDummy1; // where the first choice button goes
    QPushButton *btnDummy2; // where the second one goes: fixes the step between buttons
    QList<QPushButton *> ChoiceButtons;

    void CreateChoiceButtons(const QStringList &lines);
    void FitToChoices();
    int Choice() const { return FChoice; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void ChoiceButtonClick(int tag);

    int FChoice = 0;
};

// Runs the choice dialog for a menu text (one connection a line): the index of the chosen line,
// or -1 when the dialog was closed without a choice.
int PathLoaderMenuDialog(const QString &Caption, const QString &Menu);
