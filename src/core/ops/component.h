// One component of the window view model, named as the windows name it, with the properties the
// operations read and write. The Qt Widgets windows, the command-line tool and the tests' scripted
// operator all bind to these objects; no operation needs a widget.
//
// How each kind of control keeps its value:
//   edit_    Text (dynamic property "MaxLength" limits what the operator can type)
//   spin_    Position within Min..Max
//   cb_      Checked
//   combo_   Lines are the items, ItemIndex the chosen one (-1: none)
//   list_    Lines are the items, ItemIndex the current one; Checked items of a check list in
//            selected() (MultiSelect)
//   grid_    Columns are the column titles, Lines the rows with their cells separated by '\t',
//            ItemIndex the selected row (-1: none)
//   memo/mmo Lines
//   panel_   Visible; a modal panel's accept button Tag is 0 while open, > 0 accepted, < 0 cancelled
#pragma once

#include <algorithm>

#include <QObject>
#include <QString>
#include <QStringList>

namespace ondrel {

class Component : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(bool Visible READ visible WRITE setVisible NOTIFY changed)
    Q_PROPERTY(QString Caption READ caption WRITE setCaption NOTIFY changed)
    Q_PROPERTY(int Tag READ tag WRITE setTag NOTIFY changed)
    Q_PROPERTY(bool Checked READ checked WRITE setChecked NOTIFY changed)
    Q_PROPERTY(int ItemIndex READ itemIndex WRITE setItemIndex NOTIFY changed)
    Q_PROPERTY(int Position READ position WRITE setPosition NOTIFY changed)
    Q_PROPERTY(int Min READ min WRITE setMin NOTIFY changed)
    Q_PROPERTY(int Max READ max WRITE setMax NOTIFY changed)
    Q_PROPERTY(QStringList Columns READ columns WRITE setColumns NOTIFY changed)
    Q_PROPERTY(QStringList Lines READ lines WRITE setLines NOTIFY changed)
    Q_PROPERTY(bool MultiSelect READ multiSelect WRITE setMultiSelect NOTIFY changed)

public:
    explicit Component(const QString& name, QObject* parent = nullptr);

    QString name() const { return objectName(); }
    bool enabled() const { return enabled_; }
    bool visible() const { return visible_; }
    // Caption and Text are one property: labels and buttons have a caption, edits a text.
    QString caption() const { return caption_; }
    QString text() const { return caption_; }
    int tag() const { return tag_; }
    bool checked() const { return checked_; }
    int itemIndex() const { return item_index_; }
    int position() const { return position_; }
    int min() const { return min_; }
    int max() const { return max_; }
    // The position as a spin holds it: within Min..Max, whatever was typed or set.
    int positionInRange() const { return std::clamp(position_, min_, std::max(min_, max_)); }
    // The column titles of a grid.
    QStringList columns() const { return columns_; }
    // The lines of a memo, the items of a list, or the panels of a status bar.
    QStringList lines() const { return lines_; }
    // The selected item indexes of a list with multiple selection.
    QList<int> selected() const { return selected_; }
    // A list that allows several items to be selected at once.
    bool multiSelect() const { return multi_select_; }

    void setEnabled(bool v);
    void setVisible(bool v);
    void setCaption(const QString& v);
    void setText(const QString& v) { setCaption(v); }
    void setTag(int v);
    void setChecked(bool v);
    void setItemIndex(int v);
    void setPosition(int v);
    void setMin(int v);
    void setMax(int v);
    void setRange(int min, int max) {
        setMin(min);
        setMax(max);
    }
    void setColumns(const QStringList& v);
    void setLines(const QStringList& v);
    void setSelected(const QList<int>& v);
    void setMultiSelect(bool v);
    // One panel (or line) by index, growing the list as needed.
    void setLine(int index, const QString& v);
    QString line(int index) const { return index >= 0 && index < lines_.size() ? lines_[index] : QString(); }

    // The operator acted on the component (a click, a double click, a key); front ends call these,
    // handlers connect to the signals.
    // clickStarting and clickFinished bracket the handlers of one click (those connected to clicked).
    void click() {
        emit clickStarting();
        emit clicked();
        emit clickFinished();
    }
    void double_click() { emit doubleClicked(); }

protected:
    // Dynamic properties (a memo's "WordWrap", a hint) count as changes too.
    bool event(QEvent* e) override;

signals:
    void changed();
    void clicked();
    void clickStarting();
    void clickFinished();
    void doubleClicked();
    // The operator edited the component's value (text, check, selection) through a front end.
    void edited();

private:
    bool enabled_ = true;
    bool visible_ = true;
    QString caption_;
    int tag_ = 0;
    bool checked_ = false;
    int item_index_ = -1;
    int position_ = 0;
    int min_ = 0;
    int max_ = 100;
    QStringList columns_;
    QStringList lines_;
    QList<int> selected_;
    bool multi_select_ = false;
};

}  // namespace ondrel
