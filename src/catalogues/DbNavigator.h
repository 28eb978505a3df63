#pragma once

#include <QPointer>
#include <QWidget>

class DbDataset;
class QToolButton;

// The record navigator of the catalogue windows: previous, next, insert, delete, post, cancel,
// each enabled as the dataset's state allows. Moving with unsaved changes saves them first.
class DbNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { Prior = 1, Next = 2, Insert = 4, Delete = 8, Post = 16, Cancel = 32 };
    static constexpr int AllButtons = Prior | Next | Insert | Delete | Post | Cancel;

    explicit DbNavigator(QWidget *parent = nullptr);
    void setDataset(DbDataset *dataset);
    // Which buttons are shown.
    void setVisibleButtons(int buttons);
    int visibleButtons() const { return m_visible; }
    // A read-only practice offers only the moves.
    void setReadOnly(bool readOnly);

    // The buttons' commands, callable without a click; false when nothing happened.
    bool prior();
    bool next();
    bool insert();
    bool remove();
    bool post();
    bool cancel();
    // Saves pending changes (as moving away would); false when they could not be saved.
    bool settle();

    QToolButton *button(Button b) const;

private:
    void updateButtons();
    QPointer<DbDataset> m_dataset;
    int m_visible = AllButtons;
    bool m_readOnly = false;
    QToolButton *m_buttons[6] = {};
};
