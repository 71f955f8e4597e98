#include "print/QrCode.h"

#include <qrencode.h>

#include <memory>

namespace {

constexpr int kQuietModules = 4;

struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

QImage qrCodeImage(const QString& text, int modulePixels) {
    const QByteArray utf8 = text.toUtf8();
    const std::unique_ptr<QRcode, QrFree> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M));
    if (!code || modulePixels < 1) return QImage();
    const int modules = code->width + 2 * kQuietModules;
    QImage image(modules * modulePixels, modules * modulePixels, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    image.fill(0);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Bit 0 of each byte says whether the module is dark.
            if (!(code->data[y * code->width + x] & 1)) continue;
            const int left = (x + kQuietModules) * modulePixels;
            const int top = (y + kQuietModules) * modulePixels;
            for (int dy = 0; dy < modulePixels; ++dy)
                for (int dx = 0; dx < modulePixels; ++dx) image.setPixel(left + dx, top + dy, 1);
        }
    }
    return image;
}
