// Picture comparison in the page, with the limits of the desktop window test: mean difference
// per channel under 4 (of 255) and under 3 % of the pixels off by more than 48 in a channel.
// Colours are compared premultiplied by their alpha, so the colour of a nearly clear pixel (which
// two rasterisers round differently) weighs as little as it shows.
export const LIMITS = {
  meanAbs: 4.0,
  farFraction: 0.03
};

// Runs in the page: draws `a` and `b` (image URLs) at width x height and compares them.
// `a` may be an SVG, drawn by the browser at that size.
export function comparePicturesInPage({a, b, width, height}) {
  const load = async (src) => {
    const image = new Image();
    image.src = src;
    await image.decode();
    return image;
  };
  const pixels = (image) => {
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0, width, height);
    return context.getImageData(0, 0, width, height).data;
  };
  return (async () => {
    const [imageA, imageB] = await Promise.all([load(a), load(b)]);
    if (imageB.naturalWidth !== width || imageB.naturalHeight !== height) {
      return { error: `${b} is ${imageB.naturalWidth}x${imageB.naturalHeight}, not ${width}x${height}` };
    }
    const pa = pixels(imageA), pb = pixels(imageB);
    let sum = 0, far = 0;
    for (let i = 0; i < pa.length; i += 4) {
      const alphaA = pa[i + 3], alphaB = pb[i + 3];
      let worst = Math.abs(alphaA - alphaB);
      sum += worst;
      for (let c = 0; c < 3; c++) {
        const d = Math.abs((pa[i + c] * alphaA - pb[i + c] * alphaB) / 255);
        sum += d;
        worst = Math.max(worst, d);
      }
      if (worst > 48) far++;
    }
    const count = pa.length / 4;
    return { meanAbs: sum / (count * 4), farFraction: far / count };
  })();
}
