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
	// Seconds as the UInt the plugin sends: 2^31 and more stay positive.
	public var duration:Float = 0;
	public var tagged = false;
	public var armor = false;
	public var percent = false;
	public var perSecond = false;

	public function new(kind:RowKind) {
		this.kind = kind;
	}

	// Value, weight and carry weight are what a player reads a card for: a
	// card too tall for the stage drops other rows first.
	public function isKept():Bool {
		return kind == Labelled && (label == "$val" || label == "$wt" || label == "$CARRYWEIGHT");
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
	// Rows that were not objects, left out; rows past MAX_ROWS, not read.
	public var dropped = 0;
	public var typed = false;
	public var unread = 0;

	// More rows than any card has; the rest are only counted.
	public static inline var MAX_ROWS = 200;

	function new() {}

	// Why the arguments of an enter call cannot be a card, or null when they
	// can: the rows must be an array and the card an object.
	public static function problem(rowsIn:Dynamic, cardIn:Dynamic):String {
		if (!Std.isOfType(rowsIn, Array))
			return "the rows are " + kindOf(rowsIn) + ", not an array";
		if (!isObject(cardIn))
			return "the card is " + kindOf(cardIn) + ", not an object";
		return null;
	}

	public static function kindOf(v:Dynamic):String {
		if (v == null)
			return untyped __typeof__(v) == "undefined" ? "missing" : "null";
		if (Std.isOfType(v, Array))
			return "an array";
		return switch (untyped __typeof__(v)) {
			case "string": "a String";
			case "number": "a Number";
			case "boolean": "a Bool";
			case "function": "a function";
			default: "an object";
		}
	}

	public static inline function isObject(v:Dynamic):Bool {
		return v != null && untyped __typeof__(v) == "object" && !Std.isOfType(v, Array);
	}

	public static function parse(rowsIn:Dynamic, cardIn:Dynamic):Card {
		var c = new Card();
		var sig = new StringBuf();
		if (isObject(cardIn)) {
			c.typed = untyped __typeof__(cardIn.type) == "number";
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
		var n = Std.isOfType(rowsIn, Array) ? toInt(rowsIn.length) : 0;
		if (n > MAX_ROWS) {
			c.unread = n - MAX_ROWS;
			n = MAX_ROWS;
		}
		for (i in 0...n) {
			var o:Dynamic = rowsIn[i];
			if (!isObject(o)) {
				c.dropped++;
				continue;
			}
			var r = readRow(o);
			if (r == null)
				continue;
			c.rows.push(r);
			sig.add("\n" + r.kind + "|" + r.label + "|" + r.value + "|" + r.duration + "|" + r.tagged + r.armor + r.percent + r.perSecond);
		}
		sig.add("\n+" + c.unread);
		c.signature = sig.toString();
		return c;
	}

	public function isEmpty():Bool {
		return rows.length == 0 && heading == null && !quest && !read && !skillBook;
	}

	static function readRow(o:Dynamic):Row {
		var r:Row;
		if (o.isDescription == true) {
			// An empty description says nothing and takes no line.
			if (blank(text(o.key)))
				return null;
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
			r.duration = toUInt(o.duration);
			r.percent = o.showAsPercent == true;
			r.perSecond = o.scaleWithDuration == true;
		} else {
			r = new Row(Labelled);
			r.label = text(o.key);
			r.value = text(o.value);
		}
		return r;
	}

	static function blank(s:String):Bool {
		for (i in 0...s.length) {
			var c:Int = (untyped s).charCodeAt(i);
			if (c > 32 && c != 0xA0 && c != 0x3000)
				return false;
		}
		return true;
	}

	static function text(v:Dynamic):String {
		return v == null ? "" : Std.string(v);
	}

	public static function toUInt(v:Dynamic):Float {
		var n = toInt(v);
		return n < 0 ? n + 4294967296.0 : n;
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
