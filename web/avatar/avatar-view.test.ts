import { describe, expect, it } from 'vitest';

import { AvatarView, type CanvasMetrics } from './avatar-view';
import { CubismMatrix44 } from './framework/cubism-matrix44';
import { CubismModelMatrix } from './framework/cubism-model-matrix';
import { Live2DManager } from './live2d-manager';

const MAX_ZOOM = 2 / 1.45;

function metrics(width: number, height: number, cssHeight: number): CanvasMetrics {
  const ratio = width / height;
  return { width, height, cssHeight, ratio, left: -ratio, right: ratio, bottom: -1, top: 1 };
}

/** Projection x model matrix of a canvas, as one frame builds it. */
function mvp(width: number, height: number, cssHeight: number): CubismMatrix44 {
  const view = new AvatarView();
  view.initializeViewMatrix(metrics(width, height, cssHeight));
  const manager = new Live2DManager();
  manager.setViewMatrix(view.getViewMatrix());
  const projection = manager.setupProjection({ width, height } as HTMLCanvasElement);
  projection.multiplyByMatrix(new CubismModelMatrix(2.6667, 2));
  return projection;
}

describe('bust zoom', () => {
  it.each([
    [600, 1],
    [480, 1],
    [479, 480 / 479],
    [400, 1.2],
    [348, MAX_ZOOM],
    [300, MAX_ZOOM],
    [0, 1],
    [-10, 1],
  ])('CSS height %d gives zoom %f', (height, zoom) => {
    expect(AvatarView.calcBustZoom(height)).toBeCloseTo(zoom, 10);
  });

  it.each([
    [600, -1],
    [400, -0.8 / 1.2],
    [348, -0.45],
    [300, -0.45],
  ])('keeps the top of the figure at the top edge (CSS height %d), bottom edge shows %f', (cssHeight, bottom) => {
    const m = mvp(cssHeight * 1.5, cssHeight, cssHeight);
    expect(m.transformY(1)).toBeCloseTo(1, 6);
    // The model height at the canvas's bottom edge.
    expect((-1 - m.getTranslateY()) / m.getScaleY()).toBeCloseTo(bottom, 6);
  });

  it('sets the zoom absolutely, so shrinking and growing returns to zoom 1 exactly', () => {
    const view = new AvatarView();
    view.initializeViewMatrix(metrics(800, 300, 300));
    view.initializeViewMatrix(metrics(800, 300, 300));
    expect(view.getViewMatrix().getScaleX()).toBeCloseTo(MAX_ZOOM, 6);
    view.initializeViewMatrix(metrics(800, 600, 600));
    expect(Array.from(view.getViewMatrix().getArray())).toEqual(Array.from(new CubismMatrix44().getArray()));
  });

  it.each([
    [1200, 900, 0.75],
    [900, 1200, 1.3333333],
  ])('corrects the aspect of a %dx%d canvas by %f', (width, height, scaleX) => {
    const view = new AvatarView();
    view.initializeViewMatrix(metrics(width, height, 900));
    const manager = new Live2DManager();
    manager.setViewMatrix(view.getViewMatrix());
    expect(manager.setupProjection({ width, height } as HTMLCanvasElement).getScaleX()).toBeCloseTo(scaleX, 6);
  });
});
