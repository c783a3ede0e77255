#pragma once

#include <QUrl>

// Every outside address of the product, in one place.
namespace AppLinks {

QUrl site();       // the web site's root
QUrl changelog();  // the site's changelog section
QUrl privacy();    // the privacy page
QUrl support();    // a mail link to support

}  // namespace AppLinks
