/*
 * Turns an icon resource id into a shared handle, decoding the resource's file once and answering
 * later calls from a cache that owns the icon.
 */
#include "framework/icons.h"

#include <QImageReader>
#include <QPixmap>
#include <map>
#include <memory>

#include "framework/resources.h"

HICON AfxLoadIconResource(UINT id) {
  static std::map<UINT, std::unique_ptr<CIcon>> cache;
  auto found = cache.find(id);
  if (found != cache.end()) return found->second.get();
  const IconResource* resource = AfxFindIconResource(id);
  if (!resource) return nullptr;
  // Every image of the icon group, so that each use picks its own size.
  QIcon icon;
  QImageReader reader(QString::fromUtf8(resource->file));
  do {
    QImage image = reader.read();
    if (image.isNull()) break;
    icon.addPixmap(QPixmap::fromImage(image));
  } while (reader.jumpToNextImage());
  if (icon.isNull()) return nullptr;
  // The slot is made only after a successful load, so an id that failed is tried again on its next
  // call.
  auto& slot = cache[id];
  slot = std::make_unique<CIcon>(icon);
  return slot.get();
}
