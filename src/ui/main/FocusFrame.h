#pragma once

#include <QPointer>
#include <QWidget>

// A frame around the control that has the keyboard focus, drawn just outside it in the theme's
// focus colour, so that the focus stays visible on every background colour of the data controls.
// Item views, menus and buttons keep their own focus marks.
class FocusFrame : public QWidget
{
    Q_OBJECT
public:
    // Once per application; follows every change of the focus.
    static void Install();
    // The frame shown now, or nullptr.
    static FocusFrame *Current();
    QWidget *Target() const { return m_target; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FocusFrame();
    void Follow(QWidget *now);
    void Place();

    QPointer<QWidget> m_target;
};
