"""Rendering a modelled object into a tight sprite: a 3/4 view from slightly above, cropped to
what shows, with its emission map cropped the same way."""

from canvas import Canvas
from sculpt import Ortho, render
import palette as P


def shoot(prims, yaw=25.0, pitch=22.0, size=(128, 128), outline=P.OUTLINE, edge=2.0, scale=1.0,
          pad=0, seed=0, center=(0.0, 0.0, 0.0), crop=True):
    """Returns (sprite, emission), both cropped to the drawn pixels plus pad."""
    w, h = size
    cam = Ortho(yaw=yaw, pitch=pitch, origin=(w / 2.0, h / 2.0), scale=scale, center=center)
    fr = render(prims, cam, w, h, outline=outline, edge=edge, seed=seed)
    cv, em = fr.canvas, fr.emission()
    if not crop:
        return cv, em
    bb = cv.bbox()
    x0, y0, x1, y1 = bb[0] - pad, bb[1] - pad, bb[2] + pad, bb[3] + pad
    return cv.crop(x0, y0, x1 - x0 + 1, y1 - y0 + 1), em.crop(x0, y0, x1 - x0 + 1, y1 - y0 + 1)


def fixed(prims, w, h, foot=(0.5, 1.0), yaw=25.0, pitch=22.0, outline=P.OUTLINE, edge=2.0, scale=1.0,
          seed=0, center=(0.0, 0.0, 0.0)):
    """Renders into a fixed w x h frame with the world point `center` at the given fraction of
    the frame (x from the left, y from the top); for animations whose frames must line up."""
    cam = Ortho(yaw=yaw, pitch=pitch, origin=(w * foot[0], h * foot[1] - 1.0), scale=scale, center=center)
    fr = render(prims, cam, w, h, outline=outline, edge=edge, seed=seed)
    return fr.canvas, fr.emission()
