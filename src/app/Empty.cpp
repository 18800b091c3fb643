// Keeps an area library non-empty until its folder has sources.
