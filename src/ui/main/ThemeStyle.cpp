/*
 * Lets the base style draw first and then adds a one-pixel outline in m_frame over it. Simple
 * elements pass through drawPrimitive, combo and spin boxes through drawComplexControl; whatever
 * is not listed there keeps the look of the base style.
 */
#include "ui/main/ThemeStyle.h"

#include <QPainter>
#include <QStyleOption>

// QProxyStyle takes ownership of `base`, so the caller must not delete it.
ThemeStyle::ThemeStyle(QStyle *base, const QColor &frame) : QProxyStyle(base), m_frame(frame) {}

void ThemeStyle::Outline(const QRect &rect, QPainter *painter) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(m_frame, 1));
    // A one-pixel pen draws one pixel beyond the rectangle's size: a 13 by 13 box is drawn as 12
    // by 12 to stay inside.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    switch (element) {
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck:
    case PE_FrameLineEdit:
        Outline(option->rect, painter);
        break;
    case PE_IndicatorRadioButton:
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(m_frame, 1));
        // Half a pixel inwards puts the smoothed line on pixel centres and within the rectangle.
        painter->drawEllipse(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        break;
    case PE_Frame:
        // The frame of a memo (a text edit); other frames stay Fusion's.
        if (widget && (widget->inherits("QTextEdit") || widget->inherits("QPlainTextEdit")))
            Outline(option->rect, painter);
        break;
    default:
        break;
    }
}

void ThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const
{
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    // A combo or spin box drawn without its frame, as inside a table cell, gets no outline.
    const bool framed = (control == CC_ComboBox && option->subControls & SC_ComboBoxFrame)
        || (control == CC_SpinBox && option->subControls & SC_SpinBoxFrame);
    if (framed)
        Outline(option->rect, painter);
}
