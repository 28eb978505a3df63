#pragma once

#include <QImage>

// The built-in practice sign "Praxisschild.bmp": a plain enamel-style plate with a leaf and the
// words a naturopathic practice puts on its door. Needs a QGuiApplication (fonts).
QImage PaintPraxisschild();
