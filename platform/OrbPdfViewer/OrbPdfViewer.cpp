/*
 * Adds nothing to ZebPdfViewer beyond passing the parent to its constructor.
 */
#include "OrbPdfViewer.h"

OrbPdfViewer::OrbPdfViewer(QWidget *parent) : ZebPdfViewer(parent)
{
}
