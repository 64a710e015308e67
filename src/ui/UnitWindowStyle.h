// The look of the unit windows' frames: the application's own style, less the
// close box. A unit window cannot be closed, but the workspace draws a close
// box on every window that can be minimised or maximised (on its title bar,
// and among the controls in the menu bar while one is maximised); this style
// leaves it out and gives it no place, so nothing looks live that is not.
#pragma once

#include <QProxyStyle>

class UnitWindowStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl subControl, const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& position,
                                     const QWidget* widget = nullptr) const override;

    // Puts this style over the application's current one, once.
    static void install();
};
