# Sources of the display layer.
