#pragma once

// Registers the detail frames of the products list by class name: "TFrameProductDetails",
// "TFrameProductOptions", "TFrameProductCollections", "TFrameProductMedia" and
// "TFrameProductMeta". The record-editor frames take a non-widget parent given to the class
// registry as their bind source.
void RegisterProductDetailsClasses();
