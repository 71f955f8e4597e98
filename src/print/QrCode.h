#pragma once

#include <QImage>
#include <QString>

// `text` as a QR code (libqrencode, error correction M), `modulePixels` pixels a module, with the
// four-module quiet zone a reader needs. A null image when the text cannot be encoded.
QImage qrCodeImage(const QString& text, int modulePixels = 8);
