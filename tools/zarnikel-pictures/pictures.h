// The program's artwork, each picture drawn from scratch.
#pragma once

#include <QImage>
#include <QSize>

namespace pictures {

// A yellowish barrel on a pale yellow ground, at any size (the motif is
// centred when the size is not square).
QImage drawIcon(QSize size);
// The same drawing as a scalable SVG file, without the pixel grain.
bool saveIconSvg(const QString& file);
// A wine barrel with a tap, lying on an X-shaped stand, on white (90 x 124).
QImage drawBarrel();
// Budding yeast cells under the microscope (47 x 47 times scale).
QImage drawYeast(int scale = 1);
// A raised glass of red wine in a candle-lit vaulted cellar (398 x 270).
QImage drawWine();

}  // namespace pictures
