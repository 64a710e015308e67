/*
 * Removes the close button from painting, geometry and hit testing, and passes all other requests
 * to the base style. Painting clears the button's bit in a copy of the option, while the rectangle
 * and hit-test overrides share isCloseBox, so the three agree. install() applies the style to the
 * whole application.
 */
#include "ui/UnitWindowStyle.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOptionComplex>

namespace {
// Both arguments must match because Qt reuses sub-control bits: 0x4 is the close button in
// CC_MdiControls but the maximise button in CC_TitleBar.
bool isCloseBox(QStyle::ComplexControl control, QStyle::SubControl subControl) {
    return (control == QStyle::CC_TitleBar && subControl == QStyle::SC_TitleBarCloseButton) ||
           (control == QStyle::CC_MdiControls && subControl == QStyle::SC_MdiCloseButton);
}
} // namespace

void UnitWindowStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                         QPainter* painter, const QWidget* widget) const {
    if (control == CC_TitleBar || control == CC_MdiControls) {
        if (const auto* titleBar = qstyleoption_cast<const QStyleOptionTitleBar*>(option)) {
            // Copied as the full title bar type, since a plain QStyleOptionComplex would lose the
            // title text and window state.
            QStyleOptionTitleBar without = *titleBar;
            without.subControls &= ~SC_TitleBarCloseButton;
            QProxyStyle::drawComplexControl(control, &without, painter, widget);
            return;
        }
        QStyleOptionComplex without = *option;
        without.subControls &= ~SC_MdiCloseButton;
        QProxyStyle::drawComplexControl(control, &without, painter, widget);
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect UnitWindowStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                      SubControl subControl, const QWidget* widget) const {
    if (isCloseBox(control, subControl))
        return {};
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

QStyle::SubControl UnitWindowStyle::hitTestComplexControl(ComplexControl control,
                                                          const QStyleOptionComplex* option,
                                                          const QPoint& position,
                                                          const QWidget* widget) const {
    const SubControl hit = QProxyStyle::hitTestComplexControl(control, option, position, widget);
    return isCloseBox(control, hit) ? SC_None : hit;
}

void UnitWindowStyle::install() {
    if (qobject_cast<UnitWindowStyle*>(QApplication::style()))
        return;
    // setStyle deletes the style it replaces, so the proxy wraps a new instance of the same name,
    // not the current pointer.
    QApplication::setStyle(
        new UnitWindowStyle(QStyleFactory::create(QApplication::style()->name())));
}
