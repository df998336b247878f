#pragma once

class QImage;
class QIODevice;

namespace report {

// Writes the image as a baseline TIFF (uncompressed 8-bit RGB in one strip,
// the resolution in dots per inch): the format every reader takes, written
// without an image plugin the installation may lack. False when the device
// refuses the bytes.
bool writeTiff(QIODevice &out, const QImage &image, double dpi);

} // namespace report
