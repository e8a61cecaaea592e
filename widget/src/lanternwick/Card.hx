package lanternwick;

enum abstract RowKind(Int) {
	var Labelled = 0;
	var Component = 1;
	var Damage = 2;
	var Ammo = 3;
	var Effect = 4;
	var Description = 5;
}

class Row {
	public var kind:RowKind;
	public var label:String = "";
	public var value:String = "";
	public var duration:Int = 0;
	public var tagged = false;
	public var armor = false;
	public var percent = false;
	public var perSecond = false;

	public function new(kind:RowKind) {
		this.kind = kind;
	}
}

// One item card as the plugin sends it: the rows array and the card object,
// read once into plain values. `signature` is the same text for the same card,
// which lets the game's repeated enter calls for one item change nothing.
class Card {
	public var rows:Array<Row> = [];
	public var type:Int = 0;
	public var heading:String = null;
	public var quest = false;
	public var read = false;
	public var skillBook = false;
	public var hasBrief = false;
	public var briefWeight = "";
	public var briefValue = "";
	public var signature = "";

	function new() {}

	public static function parse(rowsIn:Dynamic, cardIn:Dynamic):Card {
		var c = new Card();
		var sig = new StringBuf();
		if (cardIn != null) {
			c.type = toInt(cardIn.type);
			c.heading = Labels.heading(c.type);
			c.quest = cardIn.isQuestItem == true;
			c.read = cardIn.isRead == true;
			c.skillBook = cardIn.isSkillBook == true;
			var brief:Dynamic = cardIn.briefItemInfo;
			if (brief != null) {
				c.hasBrief = true;
				c.briefWeight = text(brief.itemWeight);
				// itemValue carries the value total's 32 bits unsigned.
				c.briefValue = brief.itemValue == null ? "" : Std.string(toInt(brief.itemValue));
			}
		}
		sig.add(c.type + "|" + c.quest + c.read + c.skillBook + "|" + c.hasBrief + c.briefWeight + "|" + c.briefValue);
		var n = rowsIn == null ? 0 : toInt(rowsIn.length);
		for (i in 0...n) {
			var r = readRow(rowsIn[i]);
			if (r == null)
				continue;
			c.rows.push(r);
			sig.add("\n" + r.kind + "|" + r.label + "|" + r.value + "|" + r.duration + "|" + r.tagged + r.armor + r.percent + r.perSecond);
		}
		c.signature = sig.toString();
		return c;
	}

	public function isEmpty():Bool {
		return rows.length == 0 && heading == null && !quest && !read && !skillBook;
	}

	static function readRow(o:Dynamic):Row {
		if (o == null)
			return null;
		var r:Row;
		if (o.isDescription == true) {
			r = new Row(Description);
			r.label = text(o.key);
		} else if (o.damageType != null) {
			r = new Row(Damage);
			r.armor = o.isArmor == true;
			r.label = Labels.damage(toInt(o.damageType), r.armor);
			r.value = text(o.value);
		} else if (o.isComponent == true) {
			r = new Row(Component);
			r.label = text(o.key);
			r.value = text(o.value);
			r.tagged = o.isTagged == true;
		} else if (o.isAmmo == true) {
			r = new Row(Ammo);
			r.label = text(o.key);
			r.value = text(o.value);
		} else if (o.magnitude != null) {
			r = new Row(Effect);
			r.label = text(o.key);
			r.value = text(o.magnitude);
			r.duration = toInt(o.duration);
			r.percent = o.showAsPercent == true;
			r.perSecond = o.scaleWithDuration == true;
		} else {
			r = new Row(Labelled);
			r.label = text(o.key);
			r.value = text(o.value);
		}
		return r;
	}

	static function text(v:Dynamic):String {
		return v == null ? "" : Std.string(v);
	}

	// UInt members arrive as uint from the game and as Number elsewhere; both
	// give their low 32 bits here. Text and other kinds count as 0.
	public static function toInt(v:Dynamic):Int {
		if (untyped __typeof__(v) != "number")
			return 0;
		var n:Float = v;
		return Math.isNaN(n) ? 0 : untyped __int__(n);
	}
}
