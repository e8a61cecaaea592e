package lanternwick;

import flash.display.Sprite;
import flash.events.Event;

// The brief item info: one strip with the weight and value of the item under
// the crosshair. It rests on its point, a gap to the right: at the default
// settings just above the game's rollover prompt.
class BriefInfoView extends Sprite {
	var weightLabel:FitField;
	var weight:FitField;
	var valueLabel:FitField;
	var value:FitField;
	var shownWeight:String = null;
	var shownValue:String = null;
	var anchorX = 0.0;
	var anchorY = 0.0;
	var scale = 1.0;
	var boxW = 0.0;
	var boxH = 0.0;
	var layoutPending = false;

	public function new() {
		super();
		name = "briefItemInfo";
		mouseEnabled = false;
		mouseChildren = false;
		visible = false;
		weightLabel = Style.field("weightLabel", Style.SMALL_SIZE, Style.HUD_DIM);
		weight = Style.field("weight");
		valueLabel = Style.field("valueLabel", Style.SMALL_SIZE, Style.HUD_DIM);
		value = Style.field("value");
		for (f in [weightLabel, weight, valueLabel, value])
			addChild(f);
		weightLabel.text = Labels.WEIGHT;
		valueLabel.text = Labels.VALUE;
	}

	public function hasInfo():Bool {
		return shownWeight != null;
	}

	public function show(card:Card):Bool {
		if (!card.hasBrief) {
			var had = shownWeight != null;
			shownWeight = shownValue = null;
			return had;
		}
		if (card.briefWeight == shownWeight && card.briefValue == shownValue)
			return false;
		shownWeight = card.briefWeight;
		shownValue = card.briefValue;
		weight.text = shownWeight;
		value.text = shownValue;
		layout();
		if (!layoutPending) {
			layoutPending = true;
			addEventListener(Event.ENTER_FRAME, relayout);
		}
		return true;
	}

	public function clear():Void {
		shownWeight = shownValue = null;
	}

	public function place(x:Float, y:Float, scale:Float):Void {
		anchorX = x;
		anchorY = y;
		this.scale = scale;
		position();
	}

	function relayout(_):Void {
		removeEventListener(Event.ENTER_FRAME, relayout);
		layoutPending = false;
		layout();
	}

	function layout():Void {
		var pad = Style.PAD;
		weightLabel.fitTo(Style.BRIEF_LABEL_WIDTH);
		valueLabel.fitTo(Style.BRIEF_LABEL_WIDTH);
		weight.fitTo(Style.BRIEF_VALUE_WIDTH);
		value.fitTo(Style.BRIEF_VALUE_WIDTH);
		var h = weight.height;
		weightLabel.x = pad;
		weightLabel.y = (h - weightLabel.height) / 2;
		weight.x = weightLabel.x + weightLabel.width + 4;
		valueLabel.x = weight.x + weight.width + Style.COLUMN_GAP;
		valueLabel.y = weightLabel.y;
		value.x = valueLabel.x + valueLabel.width + 4;
		boxW = value.x + value.width + pad;
		boxH = h;
		Style.frame(graphics, boxW, boxH);
		position();
	}

	// Its bottom left corner a gap right of the point, level with it; then
	// moved just enough to lie on the stage.
	function position():Void {
		Style.place(this, anchorX + Style.GAP, anchorY, 0, 1, boxW, boxH, scale);
	}
}
